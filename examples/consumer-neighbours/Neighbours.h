// Names a program may well have at global scope before it includes kyProgress: its own, or
// those of other libraries it uses. Several are also names of the toolkit (in namespace ky).
#pragma once

struct Exception {};
struct TObject {};
struct TPersistent {};
struct TComponent {};
struct TControl {};
struct TRect {};
struct TPoint {};
struct TCanvas {};
struct TBitmap {};
struct TFont {};
using TColor = unsigned;
using HDC = void*;
using HWND = void*;
enum { bsNone, alClient, rsFailed, rsSuccess, clRed, dpDrawTotal, doVertical };
