#include "browser/search.h"

namespace {

// `text` split at its first point; the point itself belongs to neither.
void splitAtPoint(const String& text, String& base, String& extension) {
    base = text;
    extension = String();
    uint16_t point = text.find('.');
    if (!point) return;
    base.mid(0, uint16_t(point - 1));
    extension = text;
    extension.dropFirst(point);
}

// Cuts both at the mask's first "*" and puts the mask's "?" into the
// name, where the name is long enough to hold them.
void applyWildcards(String& name, String& mask) {
    uint16_t star = mask.find('*');
    if (star) {
        mask.mid(0, uint16_t(star - 1));
        if (name.length() > mask.length()) name.mid(0, mask.length());
    }
    for (uint16_t i = 0; i < mask.length() && i < name.length(); ++i)
        if (mask.charAt(i) == '?') name.text()[i] = '?';
}

}  // namespace

bool maskMatches(const String& name, const String& mask) {
    if (name.length() == 0) return false;
    if (mask.length() == 0) return true;
    String nameBase, nameExtension, maskBase, maskExtension;
    splitAtPoint(name, nameBase, nameExtension);
    splitAtPoint(mask, maskBase, maskExtension);
    if (maskBase.length() == 0) maskBase = "*";
    if (maskExtension.length() == 0) maskExtension = "*";
    applyWildcards(nameBase, maskBase);
    applyWildcards(nameExtension, maskExtension);
    nameBase.toUpper();
    nameExtension.toUpper();
    maskBase.toUpper();
    maskExtension.toUpper();
    return nameBase.equals(maskBase) && nameExtension.equals(maskExtension);
}
