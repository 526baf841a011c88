// The Japanese gothic face through fontconfig, the desktop's own list of faces.
#include <fontconfig/fontconfig.h>

#include <cstdio>

#include "kit/font_face.h"

// The Japanese gothic face through fontconfig: IPAGothic where it is installed,
// otherwise the sans-serif face fontconfig ranks best that covers Japanese.
bool findJapaneseFace(std::string& faceFile, int& faceIndex) {
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) return false;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("IPAGothic"));
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
  FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
  FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcFontSet* ranked = FcFontSort(config, pattern, FcFalse, nullptr, &result);
  bool found = false;
  for (int i = 0; ranked && i < ranked->nfont && !found; ++i) {
    FcPattern* candidate = ranked->fonts[i];
    FcLangSet* languages = nullptr;
    FcBool outline = FcFalse;
    FcChar8* file = nullptr;
    int index = 0;
    if (FcPatternGetLangSet(candidate, FC_LANG, 0, &languages) != FcResultMatch ||
        FcLangSetHasLang(languages, reinterpret_cast<const FcChar8*>("ja")) != FcLangEqual) {
      continue;
    }
    // Bitmap faces cannot be drawn at the sizes the screens ask for.
    if (FcPatternGetBool(candidate, FC_OUTLINE, 0, &outline) != FcResultMatch || !outline) continue;
    if (FcPatternGetString(candidate, FC_FILE, 0, &file) != FcResultMatch) continue;
    if (FcPatternGetInteger(candidate, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
    faceFile = reinterpret_cast<const char*>(file);
    faceIndex = index;
    found = true;
  }
  if (ranked) FcFontSetDestroy(ranked);
  FcPatternDestroy(pattern);
  FcConfigDestroy(config);
  return found;
}

void reportJapaneseFaceMissing() {
  std::fputs("kavrin: no Japanese font is installed (install the package fonts-ipafont-gothic)\n", stderr);
}
