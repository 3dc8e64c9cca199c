// The descriptions the Qt tests build forms from.
#pragma once

// A form with every standard control: a coloured banner panel with a stretched picture,
// and a lowered main panel with a label, a bevel, two buttons whose TabOrder runs against
// their order in the text, and a report-style list view with custom drawing.
// Client area 400 x 300.
inline constexpr const char* kEveryControl = R"(object TestForm: TTestForm
  Left = 10
  Top = 20
  Width = 416
  Height = 339
  Caption = 'Every control'
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'Tahoma'
  Font.Style = []
  OldCreateOrder = False
  OnCreate = FormCreate
  PixelsPerInch = 96
  TextHeight = 13
  object pnlTop: TPanel
    Left = 0
    Top = 0
    Width = 400
    Height = 40
    Align = alTop
    BevelOuter = bvNone
    Color = 0x00336699
    TabOrder = 0
    object imPicture: TImage
      Left = 0
      Top = 0
      Width = 40
      Height = 40
      Cursor = crHandPoint
      Align = alLeft
      Picture.Resource = 'test-stripes'
      Stretch = True
      OnClick = ImageClick
    end
  end
  object pnlMain: TPanel
    Left = 0
    Top = 40
    Width = 400
    Height = 260
    Align = alClient
    BevelOuter = bvLowered
    TabOrder = 1
    object lblTitle: TLabel
      Left = 8
      Top = 8
      Width = 10
      Height = 10
      Caption = 'Progress of every part'
      Font.Charset = DEFAULT_CHARSET
      Font.Color = clNavy
      Font.Height = -11
      Font.Name = 'Tahoma'
      Font.Style = [fsBold]
      ParentFont = False
    end
    object bvlLine: TBevel
      Left = 8
      Top = 30
      Width = 300
      Height = 3
    end
    object btnFirst: TButton
      Left = 8
      Top = 40
      Width = 100
      Height = 25
      Caption = 'First'
      TabOrder = 1
      OnClick = ButtonClick
    end
    object btnSecond: TButton
      Left = 120
      Top = 40
      Width = 100
      Height = 25
      Caption = 'Second'
      TabOrder = 0
      OnClick = ButtonClick
    end
    object lvList: TListView
      Left = 8
      Top = 80
      Width = 380
      Height = 120
      Columns = <
        item
          Caption = 'Item'
          Width = 100
        end
        item
          Caption = 'Progress'
          Width = 150
        end>
      GridLines = True
      Items = <
        item
          Caption = 'one'
          SubItems = ('cell', 'hidden')
        end
        item
          Caption = 'two'
        end
        item
          Caption = 'three'
          SubItems = ('cell')
        end>
      ReadOnly = True
      RowSelect = True
      TabOrder = 2
      ViewStyle = vsReport
      OnCustomDrawSubItem = ListCustomDrawSubItem
    end
  end
end
)";
