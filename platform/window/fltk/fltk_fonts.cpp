// The form's faces are Windows fonts that a Linux system rarely has. Each is
// used when fontconfig knows it; otherwise fontconfig's best Japanese
// proportional font stands in, so the texts never show as boxes.

#include <FL/Fl.H>
#include <fontconfig/fontconfig.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "platform/window/backend.h"
#include "platform/window/fltk/fltk_backend.h"

namespace vcl::fltk {

namespace {

// The stand-in the install script provides, asked for by name first because
// fontconfig ranks the fixed-width IPAGothic above it for Japanese.
const char kPreferredStandIn[] = "IPAPGothic";

bool FamilyInstalled(const std::string& family) {
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
  const bool found = fonts != nullptr && fonts->nfont > 0;
  if (fonts != nullptr) FcFontSetDestroy(fonts);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  return found;
}

bool IsProportional(FcPattern* font) {
  int spacing = FC_PROPORTIONAL;
  FcPatternGetInteger(font, FC_SPACING, 0, &spacing);
  return spacing == FC_PROPORTIONAL;
}

bool CoversJapanese(FcPattern* font) {
  FcLangSet* languages = nullptr;
  return FcPatternGetLangSet(font, FC_LANG, 0, &languages) == FcResultMatch &&
         FcLangSetHasLang(languages, reinterpret_cast<const FcChar8*>("ja")) == FcLangEqual;
}

// The first family in fontconfig's ranking for this face that covers
// Japanese, a proportional one if there is any; empty when none does.
std::string JapaneseStandIn(const std::string& face) {
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(face.c_str()));
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
  FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcFontSet* ranked = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);

  std::string proportional, any;
  for (int i = 0; ranked != nullptr && i < ranked->nfont && proportional.empty(); ++i) {
    FcPattern* font = ranked->fonts[i];
    FcChar8* family = nullptr;
    if (!CoversJapanese(font) || FcPatternGetString(font, FC_FAMILY, 0, &family) != FcResultMatch) continue;
    const std::string name = reinterpret_cast<const char*>(family);
    if (IsProportional(font)) {
      proportional = name;
    } else if (any.empty()) {
      any = name;
    }
  }
  if (ranked != nullptr) FcFontSetDestroy(ranked);
  FcPatternDestroy(pattern);
  return proportional.empty() ? any : proportional;
}

bool japaneseMissing = false;

// Without any font that covers Japanese every text is boxes; the user is
// told once why, and what to install, on standard error here and in the
// window by its notice.
void ReportNoJapaneseFont() {
  if (japaneseMissing) return;
  japaneseMissing = true;
  std::fprintf(stderr,
               "%s: no Japanese font is installed, so the window's texts show as boxes; "
               "install one, such as Debian's package fonts-ipafont-gothic\n",
               ExecutableName().c_str());
}

std::string FamilyFor(const std::string& face) {
  if (FamilyInstalled(face)) return face;
  if (FamilyInstalled(kPreferredStandIn)) return kPreferredStandIn;
  const std::string standIn = JapaneseStandIn(face);
  if (standIn.empty()) ReportNoJapaneseFont();
  return standIn.empty() ? face : standIn;
}

// FLTK reads the first character of a font name as its style (' ' regular,
// 'B' bold): a bare family name would lose its first letter.
std::string FltkName(char style, const std::string& family) { return style + family; }

struct Registered {
  Fl_Font face;
  std::string family;
  std::string fltkName;  // FLTK keeps a pointer to it; map nodes do not move
};

// FLTK's font table past its own fonts, a slot for each font set here.
Fl_Font NextFreeSlot() {
  static int next = FL_FREE_FONT;
  return static_cast<Fl_Font>(next++);
}

std::map<std::string, Registered>& Faces() {
  static std::map<std::string, Registered> faces;
  return faces;
}

const Registered& Register(const std::string& face) {
  auto& faces = Faces();
  auto found = faces.find(face);
  if (found != faces.end()) return found->second;
  const Fl_Font slot = NextFreeSlot();
  const std::string family = FamilyFor(face);
  Registered& entry = faces[face] = Registered{slot, family, FltkName(' ', family)};
  Fl::set_font(slot, entry.fltkName.c_str());
  return entry;
}

}  // namespace

ResolvedFont ResolveFont(const FontLayout& font) {
  // A negative height is the character's height without the leading, which
  // is the pixel size FLTK asks of Xft.
  const Fl_Fontsize size = static_cast<Fl_Fontsize>(Scale(std::abs(font.Height)));
  return {Register(font.Name).face, size};
}

bool JapaneseFontMissing() { return japaneseMissing; }

ResolvedFont LatinFont(int designSize) {
  // fontconfig's own sans-serif family, which any system with a font has.
  static const Fl_Font slot = [] {
    const Fl_Font free = NextFreeSlot();
    Fl::set_font(free, " sans-serif");
    return free;
  }();
  return {slot, static_cast<Fl_Fontsize>(Scale(designSize))};
}

void UseAsDefaultFace(const FontLayout& font) {
  static std::string regular, bold;
  const std::string& family = Register(font.Name).family;
  regular = FltkName(' ', family);
  bold = FltkName('B', family);
  Fl::set_font(FL_HELVETICA, regular.c_str());
  Fl::set_font(FL_HELVETICA_BOLD, bold.c_str());
}

}  // namespace vcl::fltk
