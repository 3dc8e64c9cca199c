// terminal-picture: screens captured from a terminal, drawn one under the other as a dark
// terminal shows them. A capture is text with SGR colour sequences (24-bit, 256 and 16
// colours), as `tmux capture-pane -e -p` writes it. Block elements are drawn as rectangles so
// that the bar's eighths meet without the font's gaps.
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QStringList>

#include <cstdio>
#include <vector>

namespace {

// The pen's colour at the start of a line and after a reset (SGR 0 or 39).
const QColor kForeground(204, 204, 204);
const QColor kBackground(24, 24, 27);

// One column of the screen, holding one UTF-16 unit with the colours the pen had when it was read.
struct Cell {
  QChar character = QLatin1Char(' ');
  QColor foreground = kForeground;
  QColor background;  // invalid: the screen's
};

using Screen = std::vector<std::vector<Cell>>;

// Maps a palette index from 0 to 255: 16 basic colours, then a cube of 6 x 6 x 6, then 24 greys
// from 232. For 208, i is 192, giving levels 5, 2 and 0, which is (255, 135, 0). For 244 the grey
// is 8 + 10 * 12 = 128.
QColor Xterm(int index) {
  static const int basic[16][3] = {{0, 0, 0},       {205, 49, 49},   {13, 188, 121}, {229, 229, 16},
                                   {36, 114, 200},  {188, 63, 188},  {17, 168, 205}, {229, 229, 229},
                                   {102, 102, 102}, {241, 76, 76},   {35, 209, 139}, {245, 245, 67},
                                   {59, 142, 234},  {214, 112, 214}, {41, 184, 219}, {255, 255, 255}};
  if (index < 16) return QColor(basic[index][0], basic[index][1], basic[index][2]);
  if (index >= 232) {
    const int grey = 8 + 10 * (index - 232);
    return QColor(grey, grey, grey);
  }
  static const int levels[6] = {0, 95, 135, 175, 215, 255};
  const int i = index - 16;
  return QColor(levels[i / 36], levels[(i / 6) % 6], levels[i % 6]);
}

// Applies one SGR sequence's parameters to the pen.
void Apply(const QStringList& parameters, QColor& foreground, QColor& background) {
  for (int i = 0; i < parameters.size(); ++i) {
    // An empty parameter means 0, so the bare sequence ESC[m resets the pen.
    const int p = parameters[i].isEmpty() ? 0 : parameters[i].toInt();
    // Reads the colour after 38 or 48: "2;R;G;B" or "5;N". It moves the loop's i past what it
    // used; otherwise the components would be taken for codes, and the 1 and 31 of "38;5;31" would
    // not stay a palette index.
    auto extended = [&](QColor& target) {
      if (i + 1 < parameters.size() && parameters[i + 1] == QLatin1String("2") && i + 4 < parameters.size()) {
        target = QColor(parameters[i + 2].toInt(), parameters[i + 3].toInt(), parameters[i + 4].toInt());
        i += 4;
      } else if (i + 2 < parameters.size() && parameters[i + 1] == QLatin1String("5")) {
        target = Xterm(parameters[i + 2].toInt());
        i += 2;
      }
    };
    if (p == 0) {
      foreground = kForeground;
      background = QColor();
    } else if (p >= 30 && p <= 37) {
      foreground = Xterm(p - 30);
    } else if (p >= 90 && p <= 97) {
      // The bright colours are entries 8 to 15 of the palette, so 92 gives 10.
      foreground = Xterm(p - 90 + 8);
    } else if (p >= 40 && p <= 47) {
      background = Xterm(p - 40);
    } else if (p >= 100 && p <= 107) {
      background = Xterm(p - 100 + 8);
    } else if (p == 38) {
      extended(foreground);
    } else if (p == 48) {
      extended(background);
    } else if (p == 39) {
      foreground = kForeground;
    } else if (p == 49) {
      background = QColor();
    }
  }
}

// Turns a capture into rows of cells, one row a line, which may differ in length. A file that
// cannot be opened gives an empty screen, which main reports as nothing to draw.
Screen Read(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QString text = QString::fromUtf8(file.readAll());
  Screen screen;
  for (const QString& line : text.split(QLatin1Char('\n'))) {
    std::vector<Cell> row;
    // Declared inside the loop, so colours do not carry over from one line to the next.
    QColor foreground = kForeground, background;
    for (int i = 0; i < line.size(); ++i) {
      if (line[i] == QLatin1Char('\x1b') && i + 1 < line.size() && line[i + 1] == QLatin1Char('[')) {
        // Looks for the final byte of the sequence, which lies between '@' and '~'; digits and ';'
        // come before that range. Sequences that end in something other than 'm' are dropped
        // without a cell. One that is cut off takes the rest of its line with it.
        int end = i + 2;
        while (end < line.size() && !(line[end] >= QLatin1Char('@') && line[end] <= QLatin1Char('~'))) ++end;
        if (end < line.size() && line[end] == QLatin1Char('m'))
          Apply(line.mid(i + 2, end - i - 2).split(QLatin1Char(';')), foreground, background);
        i = end;
        continue;
      }
      row.push_back({line[i], foreground, background});
    }
    screen.push_back(std::move(row));
  }
  while (!screen.empty() && screen.back().empty()) screen.pop_back();
  // Empty rows at the end are gone by now, so a capture of nothing but empty lines counts as
  // empty. Empty rows further up stay and keep their height.
  return screen;
}

}  // namespace

// Works in two passes: it reads all screens to learn the widest row and the total number of rows,
// then creates an image of exactly that size and draws them in argument order.
int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: terminal-picture OUT.png SCREEN.txt [SCREEN.txt ...]\n");
    return 2;
  }
  std::vector<Screen> screens;
  int columns = 0, rows = 0;
  for (int i = 2; i < argc; ++i) {
    screens.push_back(Read(QString::fromLocal8Bit(argv[i])));
    if (screens.back().empty()) {
      std::fprintf(stderr, "terminal-picture: nothing to draw in %s\n", argv[i]);
      return 1;
    }
    for (const auto& row : screens.back()) columns = std::max(columns, static_cast<int>(row.size()));
    rows += static_cast<int>(screens.back().size());
  }
  QFont font(QStringLiteral("DejaVu Sans Mono"));
  font.setPixelSize(15);
  const QFontMetrics metrics(font);
  // Each character is placed at a multiple of this width instead of drawing a line as one string,
  // so columns line up whatever a glyph's own advance is.
  const int cellWidth = metrics.horizontalAdvance(QLatin1Char('M'));
  const int cellHeight = metrics.height();
  const int margin = 12, gap = 18;
  // Gaps lie only between screens: two screens of 10 and 5 rows need 24 + 15 * cellHeight + 18
  // pixels of height.
  QImage image(2 * margin + columns * cellWidth,
               2 * margin + rows * cellHeight + gap * static_cast<int>(screens.size() - 1),
               QImage::Format_RGB32);
  // A new QImage is uninitialised. This colour stays visible in the margins and gaps.
  image.fill(QColor(60, 60, 66));
  QPainter painter(&image);
  painter.setFont(font);
  int top = margin;
  for (const Screen& screen : screens) {
    // As wide as the widest screen, so short rows still end in a straight edge.
    painter.fillRect(margin, top, columns * cellWidth, static_cast<int>(screen.size()) * cellHeight,
                     kBackground);
    for (std::size_t r = 0; r < screen.size(); ++r) {
      const int y = top + static_cast<int>(r) * cellHeight;
      for (std::size_t c = 0; c < screen[r].size(); ++c) {
        const Cell& cell = screen[r][c];
        const int x = margin + static_cast<int>(c) * cellWidth;
        if (cell.background.isValid()) painter.fillRect(x, y, cellWidth, cellHeight, cell.background);
        const char16_t u = cell.character.unicode();
        if (u >= 0x2588 && u <= 0x258F) {
          // Left blocks: U+2588 the whole cell, U+258F one eighth.
          const int eighths = 8 - (u - 0x2588);
          // Adding 4 rounds to the nearest pixel. In a cell 9 wide, U+258C (4 eighths) gives 40 /
          // 8 = 5, U+258F gives 1, and U+2588 keeps the full 9, so neighbouring full blocks touch.
          painter.fillRect(x, y, (cellWidth * eighths + 4) / 8, cellHeight, cell.foreground);
          continue;
        }
        painter.setPen(cell.foreground);
        // drawText takes the baseline, so the ascent is added to the cell's top.
        painter.drawText(x, y + metrics.ascent(), QString(cell.character));
      }
    }
    top += static_cast<int>(screen.size()) * cellHeight + gap;
  }
  // Painting has to be finished before the image is saved. The file format follows from the name's
  // extension.
  painter.end();
  if (!image.save(QString::fromLocal8Bit(argv[1]))) {
    std::fprintf(stderr, "terminal-picture: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
