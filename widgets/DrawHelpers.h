#pragma once
// Stateless drawing helpers shared by the widgets: the breathing pulse, the
// typewriter reveal, cutting a text to a width, the box button and the pointed
// label callout.
#include <functional>
#include <string>
#include <utility>

#include "ofTrueTypeFont.h"
#include "ofTypes.h"

// Next pulse phase: 0.05 rad per frame at 60 fps, scaled by the last frame's
// duration. A sum of 2*pi or more restarts at exactly 0 (no wrap-around).
float advancePulsePhase(float phase);

// Alpha of a pulse phase: sin(phase) * 100 + 152.5, between 52.5 and 252.5.
float pulseAlpha(float phase);

// One typewriter step: on even frame numbers the next character of fullText is
// appended to shownText. Returns the new shown text and the new position.
std::pair<std::string, int> typewriterStep(const std::string& fullText, const std::string& shownText,
                                           int position);

// `text` cut to its longest start that `fits` with "..." after it (blanks before the
// mark dropped, never inside a UTF-8 character); "..." alone when no start fits.
std::string cutWithMark(const std::string& text, const std::function<bool(const std::string&)>& fits);
// `text` itself when it fits, else cut with "..." as above.
std::string fitOrCut(const std::string& text, const std::function<bool(const std::string&)>& fits);

// A box button around the text box `rect` grown by `padding`: filled while hovered
// (color when pressed, hoverColor at `alpha` otherwise), a one-pixel shadow when not
// hovered, and the label with its baseline on the rectangle's bottom edge.
void drawButton(const ofRectangle& rect, const ofTrueTypeFont& font, const std::string& label,
                const ofColor& color, const ofColor& hoverColor, float alpha, int padding, bool isHovered,
                bool isPressed);

// A label box with a pointed tip at `point`, on the side of the screen away from
// the mouse. Leaves lineColor as the current colour (no style save).
void drawCallout(const std::string& label, const ofTrueTypeFont& font, const ofVec3f& point,
                 const ofRectangle& labelBox, const ofColor& fillColor, const ofColor& lineColor);
