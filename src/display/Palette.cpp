/*
 * Both colour lookups return a value-initialised Rgb for any arguments; bitmaps stay unchanged.
 */
#include "display/Palette.h"
namespace tarnwell {
// PLACEHOLDER
Rgb PaletteColor(int, std::int32_t, bool) { return {}; }
Rgb WaterfallColor(int) { return {}; }
void SetPixel24(Bitmap24&, int, int, Rgb) {}
}  // namespace tarnwell
