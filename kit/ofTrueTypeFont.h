#pragma once
// TrueType fonts through FreeType. A name is looked up as a file under the data
// root ("NAME", "NAME.ttf", "NAME.otf", "fonts/NAME.*"), else as an installed
// font of that name through fontconfig. Sizes are in points at 72 dpi
// (1 pt = 1 px), the resolution the layout was measured at: the 228-pixel
// control menu then holds its longest labels at size 24.
// Copies share the face and the glyph atlas; glyphs are rasterised on first use,
// so very large sizes cost only the glyphs actually drawn.
#include <memory>
#include <string>

#include "ofTypes.h"

struct ofFontShared;   // face + atlas, shared by copies

class ofTrueTypeFont {
public:
    static constexpr int dpi = 72;
    ofTrueTypeFont();
    ~ofTrueTypeFont();
    ofTrueTypeFont(const ofTrueTypeFont&);
    ofTrueTypeFont& operator=(const ofTrueTypeFont&);

    bool load(const std::string& name, int size, bool antialiased = true, bool fullCharacterSet = true,
              bool makeContours = false, float simplifyAmt = 0.3f, int dpiOverride = 0);
    bool loadFont(const std::string& name, int size, bool antialiased = true, bool fullCharacterSet = true,
                  bool makeContours = false, float simplifyAmt = 0.3f, int dpiOverride = 0) {
        return load(name, size, antialiased, fullCharacterSet, makeContours, simplifyAmt, dpiOverride);
    }
    bool isLoaded() const;
    int getSize() const { return size_; }
    // After a load that failed: the file it found but could not read as a font (empty,
    // not a font, unreadable), or "" when it found none.
    const std::string& getUnreadableFile() const { return unreadableFile_; }

    void setLetterSpacing(float spacing);    // multiplies each advance; 1 is the face's own
    float getLetterSpacing() const { return letterSpacing_; }
    void setLineHeight(float h);
    float getLineHeight() const;
    float getSpaceSize() const;

    // The ink box of the text drawn with its baseline at (x, y), y down.
    ofRectangle getStringBoundingBox(const std::string& text, float x, float y, bool vflip = true) const;
    float stringWidth(const std::string& text) const;
    float stringHeight(const std::string& text) const;
    // Draws with the current colour, baseline at y; '\n' starts a new line.
    void drawString(const std::string& text, float x, float y) const;

private:
    std::shared_ptr<ofFontShared> shared_;
    int size_ = 0;
    float letterSpacing_ = 1;
    float lineHeight_ = 0;
    std::string unreadableFile_;
};
