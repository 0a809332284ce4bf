// The texts of the overlays: breadcrumb, share, zone tooltip, item info (OverlayText.h).
#include "OverlayText.h"

#include "ofUtils.h"

namespace {
// Builds the overlay texts from plain values, with no drawing. Two small helpers read a substring
// or a flag and give an empty string or false when the index is out of range, so short ids and
// short level lists never throw. Each function tests its cases in order and returns the first
// match, falling back to a bare or empty text.
std::string cut(const std::string& s, size_t from, size_t count) {
    return from < s.size() ? s.substr(from, count) : std::string();
}
bool at(const std::deque<bool>& flags, size_t i) { return i < flags.size() && flags[i]; }
}  // namespace

std::string OverlayText::breadcrumb(const std::deque<bool>& levelSelected, bool isSatSelected,
                                    const std::string& f) {
    // The id is read as fixed fields at characters 0–3, 5–7 and 8–10; "1998-067A" gives "1998",
    // "067" and "A".
    const std::string year = cut(f, 0, 4), number = cut(f, 5, 3), letters = cut(f, 8, 3);
    // Levels 3 to 5, or level 2 with an object selected, show all three parts; each shallower
    // level shows one part fewer.
    if (at(levelSelected, 3) || at(levelSelected, 4) || at(levelSelected, 5) ||
        (at(levelSelected, 2) && isSatSelected))
        return "SELECTION: " + year + " > " + number + " > " + letters;
    if (at(levelSelected, 2)) return "SELECTION: " + year + " > " + number;
    if (at(levelSelected, 1)) return "SELECTION: " + year;
    // Level 0 shows only the first three characters, e.g. "199" for "1998-067A".
    if (at(levelSelected, 0)) return "SELECTION: " + cut(f, 0, 3);
    return "SELECTION:";
}

double OverlayText::sharePercent(int count, int total) {
    if (total <= 0) return 0;
    // For example, 25 of 200 gives 25 * 0.5 = 12.5.
    return count * (100.0 / total);
}

// For example, 12.5 becomes "12.5%", and 33.3333 is cut to "33.33%".
std::string OverlayText::shareText(double percent) { return ofToString(percent).substr(0, 5) + "%"; }

std::string OverlayText::zoneTooltip(float d, float R, float k, float leoMaxKm, float geoKm, float moonPerigeeKm) {
    // The edges are radii in pixels, e.g. R 100, k 50 and leoMaxKm 2000 give leoEdge 140.
    const float leoEdge = R + leoMaxKm / k, geoEdge = R + geoKm / k, moonEdge = R + moonPerigeeKm / k;
    if (d < R) return "Earth radius: " + ofToString(R * k) + "km";
    // The tests are strict, so a distance exactly on an edge, or past the Moon edge, gives "".
    if (R < d && d < leoEdge) return "Low earth orbit (LEO): Earth's surface to " + ofToString(leoMaxKm) + "km";
    if (leoEdge < d && d < geoEdge)
        return "Medium earth orbit (MEO): " + ofToString(leoMaxKm) + "km to " + ofToString(geoKm) +
               "km from Earth's surface";
    if (geoEdge < d && d < moonEdge)
        return "High earth orbit (HEO): further than" + ofToString(geoKm) + "km from Earth's surface";
    return "";
}

std::string OverlayText::itemInfo(bool isMouseInsideBox, const MenuHover& m, const std::string& zoneText) {
    if (isMouseInsideBox) return "Info for the mouse-targeted item is shown here.";
    if (m.isToggleBtnHovered) return m.isMenuOpen ? "Minimize control menu" : "Maximize control menu";
    if (m.isZoomAreaHovered) {
        if (m.isLeoBandHovered) return "Zoom to low earth orbit (LEO)";
        if (m.isMeoBandHovered) return "Zoom to medium earth orbit (MEO)";
        if (m.isHeoBandHovered) return "Zoom to high earth orbit (HEO)";
        return "Zoom to view low, medium, or high earth orbit";
    }
    if (m.isViewAreaHovered) {
        if (m.isApogeeBtnHovered) return "Apogee: furthest distance satellite travels in orbit";
        if (m.isPerigeeBtnHovered) return "Perigee: nearest distance satellite travels in orbit";
        return "Select to view apogee or perigee data";
    }
    if (m.isZoneInfoBtnHovered) return m.isZoneInfoModeOn ? "Hide altitude data" : "Show altitude data";
    // The zone text appears only when no control above is hovered.
    if (m.isZoneInfoModeOn) return zoneText;
    return "";
}
