// The stored layout description of a window: every control with its kind,
// name, place, size, texts, font, colours, flags, tab order, hint and the
// handlers bound to its events, and the non-visual components with the
// published properties stored for them.  It is plain data; the toolkit
// adapter builds the window from it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

struct TColor {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const TColor&, const TColor&) = default;
};

// Colours that follow the system palette, as opposed to fixed RGB values.
enum class TSystemColor { WindowText, ButtonFace };
using TColorRef = std::variant<TSystemColor, TColor>;

struct TFontDesc {
    std::string name;      // family as the layout names it ("MS Sans Serif")
    int pixelHeight = 11;  // character height in pixels
    TColorRef color = TSystemColor::WindowText;
    bool bold = false;
    bool italic = false;
};

enum class TControlKind { Label, Edit, Button };

struct TControlDesc {
    TControlKind kind = TControlKind::Label;
    std::string name;
    int left = 0, top = 0, width = 0, height = 0;
    std::string text;                    // edit's Text or label's/button's Caption (UTF-8)
    std::optional<TFontDesc> font;       // none: the window's font
    int maxLength = 0;                   // edits: 0 is no limit
    bool enabled = true;
    bool tabStop = false;
    int tabOrder = -1;                   // -1: not in the tab order (labels)
    std::string hint;                    // lines separated by '\n'; empty: none
    std::string onExit;                  // edits: handler run when the focus leaves
    std::string onClick;                 // buttons: handler run on a click
    std::string onFilesDropped;          // edits: handler run when files are dropped on it
};

// A published property of a component as the layout stores it.
using TPropertyValue = std::variant<std::string, bool>;

struct TComponentDesc {
    std::string name;
    std::string className;
    std::vector<std::pair<std::string, TPropertyValue>> properties;
};

struct TFormDesc {
    std::string name;
    std::string caption;
    int left = 0, top = 0, width = 0, height = 0; // outer frame
    TColorRef color = TSystemColor::ButtonFace;
    TFontDesc font;
    bool keyPreview = false;
    std::string onKeyPress;                       // window's character handler
    std::vector<TControlDesc> controls;           // in declaration order
    std::vector<TComponentDesc> components;
};
