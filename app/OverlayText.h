#pragma once
// The texts of the main view's overlays, kept apart from drawing so they can be
// checked without a window.
#include <deque>
#include <string>

class OverlayText {
public:
    // "SELECTION: ..." for the deepest selected ring; firstId is the first id of
    // the deepest selected item. Short ids are cut safely.
    static std::string breadcrumb(const std::deque<bool>& levelSelected, bool isSatSelected,
                                  const std::string& firstId);
    // Share of the catalogue in percent: count * (100 / total), 0 for an empty catalogue.
    static double sharePercent(int count, int total);
    // The first five characters of the percentage's six-significant-digit text, then "%".
    static std::string shareText(double percent);
    // The zone under the mouse at distance d (pixels from the centre).
    static std::string zoneTooltip(float d, float earthRadiusPx, float kmPerPx, float leoMaxKm, float geoKm,
                                   float moonPerigeeKm);

    // Hover state of the control menu that picks the item-info tooltip.
    struct MenuHover {
        bool isMenuOpen = false, isToggleBtnHovered = false;
        bool isZoomAreaHovered = false, isLeoBandHovered = false, isMeoBandHovered = false, isHeoBandHovered = false;
        bool isViewAreaHovered = false, isApogeeBtnHovered = false, isPerigeeBtnHovered = false;
        bool isZoneInfoBtnHovered = false, isZoneInfoModeOn = false;
    };
    // The tooltip of the item-info bar, by the first matching condition; zoneText is used in zone-info mode.
    static std::string itemInfo(bool isMouseInsideBox, const MenuHover& menu, const std::string& zoneText);
};
