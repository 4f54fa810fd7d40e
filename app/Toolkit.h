// The narrow adapter between the window and its toolkit (Qt 6 Widgets).
//
// It gives the window exactly these services: read the text of an edit,
// write the text of an edit or the caption of a label, move the focus to the
// next control in tab order, show a modal message box, run work in the
// background and take its result back on the window's thread, start and
// terminate;
// and it raises these events: an edit's exit, a character typed anywhere in
// the window (previewed by the window), a button's click, files dropped on
// an edit.  Texts cross it as Windows-1252 bytes; the Unicode of the screen
// stays inside it.
#pragma once

#include "Layout.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QWidget;

class TObject {
public:
    explicit TObject(std::string name) : name_(std::move(name)) {}
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;
    const std::string& Name() const noexcept { return name_; }

private:
    std::string name_;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;
using TKeyPressEvent = std::function<void(TObject* Sender, char& Key)>;
// What the user dropped on a control from a file manager or a browser: the
// files of this computer by their paths (bytes as the file system names
// them), and every other address (a web page, a file on another machine)
// as its text in Windows-1252, so the window can name it.
struct TDropped {
    std::vector<std::string> Files;
    std::vector<std::string> Others;
};
using TDropEvent = std::function<void(TObject* Sender, const TDropped& Dropped)>;
using TPropertyRestorer = std::function<bool(std::string_view name, const TPropertyValue& value)>;
// Work for the background: it runs on a thread of its own, touches nothing
// of the window, and returns what is then to run on the window's thread.
using TBackgroundResult = std::function<void()>;
using TBackgroundWork = std::function<TBackgroundResult()>;

// A control of the window; the toolkit's widget stays behind it.
class TControl : public TObject {
public:
    TControl(std::string name, QWidget* widget) : TObject(std::move(name)), widget_(widget) {}
    QWidget* Widget() const noexcept { return widget_; }

private:
    QWidget* widget_;
};

class TLabel : public TControl {
    using TControl::TControl;
};
class TEdit : public TControl {
    using TControl::TControl;
};
class TButton : public TControl {
    using TControl::TControl;
};

// A window built from its layout description.
class TForm : public TObject {
public:
    explicit TForm(const TFormDesc& layout);
    ~TForm() override;

    // ---- Services -----------------------------------------------------
    // The edit's whole text as a short text (its first 255 bytes).
    std::string ReadText(const TEdit* edit) const;
    void WriteText(TEdit* edit, std::string_view text);
    void WriteText(TLabel* label, std::string_view text);
    // Focus to the next control after the active one in tab order, wrapping,
    // that is visible, enabled and a tab stop; stays put if there is none.
    void FocusNext();
    // A modal box with the text and one OK button; returns when it is closed.
    void MessageBox(std::string_view text);
    // Ends the event loop, and so the program.
    void Terminate();
    // Runs `work` on a thread of its own, so that the window keeps painting
    // and answering meanwhile, with the busy-in-the-background pointer; the
    // result it returns then runs on the window's thread.  Never waits for
    // the thread: if the window is gone by the time the work ends, its
    // result is dropped, and the program may end while work still runs.
    void RunInBackground(TBackgroundWork work);

    // Shows the window, with the focus on the first control in tab order.
    void Show();
    QWidget* Widget() const noexcept;

protected:
    // Binding the layout to the derived window: its controls by name, its
    // handlers by the names the layout gives them, and the stored
    // properties of its components.
    TLabel* FindLabel(std::string_view name) const;
    TEdit* FindEdit(std::string_view name) const;
    TButton* FindButton(std::string_view name) const;
    void BindNotify(const std::string& handler, TNotifyEvent event);
    void BindKeyPress(const std::string& handler, TKeyPressEvent event);
    void BindDrop(const std::string& handler, TDropEvent event);
    void RestoreComponent(std::string_view component, const TPropertyRestorer& restore);

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

// How many background works of any window are still running (their
// threads not yet ended).
int BackgroundWorksRunning() noexcept;

// Puts the toolkit's own texts (an edit's context menu, standard buttons) in
// Brazilian Portuguese, whatever the user's locale, from the toolkit's
// translations in folder (empty: where the toolkit keeps them).  Needs the
// application initialised; returns false, changing nothing, when they
// cannot be loaded.
bool LoadToolkitTranslations(const std::string& folder = {});

// Start: initialises the application, loads the toolkit's Portuguese texts
// (the window starts without them if they are missing), creates the main
// window with the given factory, shows it and runs the event loop; returns
// the program's status.  When the loop ends while background work still
// runs, the program ends there and then, without waiting for it.
int RunApplication(int argc, char** argv, const std::function<std::unique_ptr<TForm>()>& createMainForm);
