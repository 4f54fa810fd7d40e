// The toolkit adapter on Qt 6 Widgets.  Qt's defaults differ from what the
// window relies on in several places, each handled here:
// - exit runs only when the focus moves to another control of the window
//   (not when the window is deactivated or a message box takes the focus);
// - the window previews every character key, and Tab, Shift+Tab and focus
//   next walk the layout's tab order, skipping disabled controls and those
//   without a tab stop;
// - Enter on a focused button presses it and reaches no key handler;
// - an edit focused other than by the mouse selects its whole text;
// - the maximum length limits typing only, never text written by code;
// - an edit is one line: a paste or a drop keeps its text up to the first
//   line break;
// - files dropped on an edit that binds a drop handler reach the window
//   once the drop is over (so a message box never holds up the program the
//   files came from), always as a copy, never a move; dropped text is still
//   inserted as a paste is;
// - labels size themselves to their caption;
// - the layout's outer size counts the frame, which a window manager adds
//   only after the window is shown;
// - the toolkit's own texts (an edit's context menu, standard buttons) are
//   in Brazilian Portuguese, as the rest of the window, whatever the locale;
// - work run in the background never holds up the window or the program's
//   end: its result reaches the window only while the window lives.
#include "Toolkit.h"

#include "Windows1252.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDropEvent>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QSysInfo>
#include <QTranslator>
#include <QUrl>
#include <QValidator>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace {

constexpr std::size_t kShortTextMax = 255;

QString ToQString(std::string_view bytes)
{
    return QString::fromStdU32String(windows1252::ToUnicode(bytes));
}

QString FromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The first maxBytes characters of a screen text as Windows-1252 bytes.
std::string ToShortText(const QString& text)
{
    // Enough UTF-16 units for 255 code points, surrogate pairs included.
    const QString head = text.left(2 * static_cast<qsizetype>(kShortTextMax));
    return windows1252::FromUnicode(head.toStdU32String(), kShortTextMax);
}

QColor ResolveColor(const TColorRef& ref, const QPalette& palette, QPalette::ColorRole systemRole)
{
    if (const auto* rgb = std::get_if<TColor>(&ref)) {
        return QColor(rgb->r, rgb->g, rgb->b);
    }
    return std::get<TSystemColor>(ref) == TSystemColor::ButtonFace
        ? palette.color(QPalette::Button)
        : palette.color(systemRole);
}

// Debian has none of the layout's Windows fonts: the closest metric-
// compatible or sans-serif families stand in, at the same pixel heights.
void InstallFontSubstitutes()
{
    QFont::insertSubstitutions("MS Sans Serif", {"Liberation Sans", "DejaVu Sans"});
    QFont::insertSubstitutions("Tahoma", {"DejaVu Sans", "Liberation Sans"});
    QFont::insertSubstitutions("Arial", {"Liberation Sans", "DejaVu Sans"});
}

QFont MakeFont(const TFontDesc& desc)
{
    QFont font(FromUtf8(desc.name));
    font.setPixelSize(desc.pixelHeight);
    font.setBold(desc.bold);
    font.setItalic(desc.italic);
    return font;
}

// A hint as rich text, so that its line breaks show and nothing in it is
// taken for markup.
QString HintHtml(const QString& hint)
{
    QStringList lines = hint.split(u'\n');
    for (QString& line : lines) {
        line = line.toHtmlEscaped();
    }
    return "<p style='white-space:pre'>" + lines.join("<br>") + "</p>";
}

// Unicode's mandatory line breaks: line feed, vertical tab, form feed,
// carriage return, next line, line and paragraph separators.
bool IsLineBreak(QChar c)
{
    switch (c.unicode()) {
    case u'\n': case u'\v': case u'\f': case u'\r': case 0x0085: case 0x2028: case 0x2029:
        return true;
    default:
        return false;
    }
}

// What the user puts into an edit, by typing, pasting or dropping, as a
// native single-line edit takes it: an insertion keeps its text up to the
// first line break, and is then cut to what fits in maxLength characters (0:
// no limit).  Text that is already longer (written by code) can still be
// shortened; text written by code passes whole.
class EditInputValidator : public QValidator {
public:
    EditInputValidator(QLineEdit* edit, int maxLength)
        : QValidator(edit), max_(maxLength), before_(edit->text())
    {
        QObject::connect(edit, &QLineEdit::textChanged, this,
                         [this](const QString& text) { before_ = text; });
    }

    void SetWritingByCode(bool on) { byCode_ = on; }

    State validate(QString& input, int& pos) const override
    {
        if (byCode_) {
            return Acceptable;
        }
        // The insertion ends at pos; the text before it is unchanged.
        qsizetype start = 0;
        const qsizetype unchanged = std::min<qsizetype>(pos, before_.size());
        while (start < unchanged && input[start] == before_[start]) {
            ++start;
        }
        for (qsizetype i = start; i < pos; ++i) {
            if (IsLineBreak(input[i])) {
                input.remove(i, pos - i);
                pos = static_cast<int>(i);
                break;
            }
        }
        const qsizetype before = before_.size();
        if (max_ <= 0 || input.size() <= max_ || input.size() <= before) {
            return Acceptable;
        }
        // Drop the inserted characters that do not fit (they end at pos).
        const qsizetype room = std::max<qsizetype>(max_, before);
        const qsizetype excess = std::min<qsizetype>(input.size() - room, pos);
        input.remove(pos - excess, excess);
        pos -= static_cast<int>(excess);
        return Acceptable;
    }

private:
    int max_;
    QString before_;
    bool byCode_ = false;
};

// The background threads still running, in the whole program.
std::atomic<int> backgroundThreads{0};

// What a background thread and its window share: the window may be gone
// by the time the thread ends.  The thread posts its result while holding
// the lock, and the window lets go of it under the same lock before it is
// destroyed, so a result is either posted to a live window (and dropped
// with it if it goes first) or not posted at all.
struct BackgroundLink {
    std::mutex mutex;
    QObject* receiver = nullptr; // null once the window is gone
};

} // namespace

class TForm::Impl : public QObject {
public:
    Impl(TForm* owner, const TFormDesc& layout);

    TForm* owner;
    TFormDesc layout;
    QPointer<QWidget> window;
    std::vector<std::unique_ptr<TControl>> controls;           // declaration order
    std::vector<std::pair<TControl*, const TControlDesc*>> tabCycle; // tab order
    std::map<const QWidget*, EditInputValidator*> inputRules; // every edit
    std::map<std::string, TNotifyEvent, std::less<>> notifyHandlers;
    std::map<std::string, TKeyPressEvent, std::less<>> keyPressHandlers;
    std::map<std::string, TDropEvent, std::less<>> dropHandlers;
    bool resending = false;
    std::shared_ptr<BackgroundLink> background = std::make_shared<BackgroundLink>();
    int backgroundPending = 0; // works whose result has not come back yet

    void BackgroundStarted();
    void BackgroundEnded(const TBackgroundResult& result);

    const TControlDesc* DescOf(const QWidget* widget) const
    {
        for (std::size_t i = 0; i < controls.size(); ++i) {
            if (controls[i]->Widget() == widget) {
                return &layout.controls[i];
            }
        }
        return nullptr;
    }
    TControl* ControlOf(const QWidget* widget) const
    {
        for (const auto& c : controls) {
            if (c->Widget() == widget) {
                return c.get();
            }
        }
        return nullptr;
    }
    TControl* Find(std::string_view name) const
    {
        for (const auto& c : controls) {
            if (c->Name() == name) {
                return c.get();
            }
        }
        throw std::logic_error("layout has no control " + std::string(name));
    }

    void Raise(const std::string& handler, TObject* sender)
    {
        const auto it = notifyHandlers.find(handler);
        if (it != notifyHandlers.end() && it->second) {
            it->second(sender);
        }
    }

    void WalkFocus(bool forward, Qt::FocusReason reason);
    void OnFocusChanged(QWidget* old, QWidget* now);
    void RunExitOf(QWidget* edit);
    void RunExitOfFocusedEdit() { RunExitOf(window->focusWidget()); }
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool PreviewKey(QWidget* target, QKeyEvent* key);
    bool FilterDrop(QWidget* target, QDropEvent* drop);
};

namespace {

// The window itself: keeps the layout's outer size once the frame is known,
// and lets the field being left run its exit rule before the window closes.
class FormWidget : public QWidget {
public:
    explicit FormWidget(std::function<void()> beforeClose) : beforeClose_(std::move(beforeClose)) {}

    // The outer size, frame included, and with it the client size for now.
    void SetOuterSize(int width, int height)
    {
        outer_ = {width, height};
        client_ = outer_;
        resize(client_);
    }

protected:
    bool event(QEvent* event) override
    {
        const bool handled = QWidget::event(event);
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Move:
        case QEvent::Resize:
            FitFrame();
            break;
        default:
            break;
        }
        return handled;
    }
    void closeEvent(QCloseEvent* event) override
    {
        beforeClose_();
        event->accept();
    }

private:
    // A window manager frames the window some time after it is shown, and
    // may change the frame later: each time the window is moved or resized
    // the client area is fitted to the frame then known, until the size is
    // changed by anything else (the user dragging an edge, maximising).
    void FitFrame()
    {
        if (!fitting_ || !isVisible()) {
            return;
        }
        if (size() != client_) {
            fitting_ = false;
            return;
        }
        const QSize frame = frameGeometry().size() - size();
        const QSize wanted = outer_ - frame;
        if (wanted != client_ && !wanted.isEmpty()) {
            client_ = wanted;
            resize(client_);
        }
    }

    std::function<void()> beforeClose_;
    QSize outer_;
    QSize client_;
    bool fitting_ = true;
};

} // namespace

TForm::Impl::Impl(TForm* formOwner, const TFormDesc& formLayout)
    : owner(formOwner), layout(formLayout)
{
    background->receiver = this;
    InstallFontSubstitutes();
    auto* form = new FormWidget([this] { RunExitOfFocusedEdit(); });
    window = form;
    form->setObjectName(FromUtf8(layout.name));
    form->setWindowTitle(FromUtf8(layout.caption));
    form->move(layout.left, layout.top);
    form->SetOuterSize(layout.width, layout.height);
    form->setFont(MakeFont(layout.font));
    QPalette palette = form->palette();
    palette.setColor(QPalette::Window, ResolveColor(layout.color, palette, QPalette::Window));
    palette.setColor(QPalette::WindowText, ResolveColor(layout.font.color, palette, QPalette::WindowText));
    form->setPalette(palette);
    form->setAutoFillBackground(true);

    for (const TControlDesc& desc : layout.controls) {
        QWidget* widget = nullptr;
        QPalette::ColorRole textRole = QPalette::WindowText;
        switch (desc.kind) {
        case TControlKind::Label: {
            auto* label = new QLabel(FromUtf8(desc.text), form);
            label->setTextFormat(Qt::PlainText);
            widget = label;
            controls.push_back(std::make_unique<TLabel>(desc.name, widget));
            break;
        }
        case TControlKind::Edit: {
            auto* edit = new QLineEdit(FromUtf8(desc.text), form);
            edit->setMaxLength(std::numeric_limits<int>::max());
            auto* rule = new EditInputValidator(edit, desc.maxLength);
            edit->setValidator(rule);
            inputRules[edit] = rule;
            edit->setCursorPosition(0);
            widget = edit;
            textRole = QPalette::Text;
            controls.push_back(std::make_unique<TEdit>(desc.name, widget));
            break;
        }
        case TControlKind::Button: {
            auto* button = new QPushButton(FromUtf8(desc.text), form);
            button->setAutoDefault(true); // Enter presses the focused button
            button->setDefault(false);
            widget = button;
            textRole = QPalette::ButtonText;
            TControl* control = controls.emplace_back(std::make_unique<TButton>(desc.name, widget)).get();
            const std::string handler = desc.onClick;
            QObject::connect(button, &QPushButton::clicked, this,
                             [this, handler, control] { Raise(handler, control); });
            break;
        }
        }
        widget->setObjectName(FromUtf8(desc.name));
        widget->setGeometry(desc.left, desc.top, desc.width, desc.height);
        if (desc.font) {
            widget->setFont(MakeFont(*desc.font));
            QPalette p = widget->palette();
            p.setColor(textRole, ResolveColor(desc.font->color, p, textRole));
            widget->setPalette(p);
        }
        if (desc.kind == TControlKind::Label) {
            widget->adjustSize(); // labels size themselves to their caption
        } else {
            widget->setFocusPolicy(desc.tabStop ? Qt::StrongFocus : Qt::ClickFocus);
            widget->installEventFilter(this);
        }
        widget->setEnabled(desc.enabled);
        if (!desc.hint.empty()) {
            widget->setToolTip(HintHtml(FromUtf8(desc.hint)));
        }
    }

    for (std::size_t i = 0; i < controls.size(); ++i) {
        if (layout.controls[i].tabOrder >= 0) {
            tabCycle.emplace_back(controls[i].get(), &layout.controls[i]);
        }
    }
    std::stable_sort(tabCycle.begin(), tabCycle.end(), [](const auto& a, const auto& b) {
        return a.second->tabOrder < b.second->tabOrder;
    });

    QObject::connect(qApp, &QApplication::focusChanged, this,
                     [this](QWidget* old, QWidget* now) { OnFocusChanged(old, now); });
}

void TForm::Impl::WalkFocus(bool forward, Qt::FocusReason reason)
{
    const auto n = static_cast<std::ptrdiff_t>(tabCycle.size());
    if (n == 0) {
        return;
    }
    const QWidget* active = QApplication::focusWidget();
    if (active == nullptr || active->window() != window) {
        active = window->focusWidget();
    }
    std::ptrdiff_t start = forward ? -1 : n; // with no active control: from the first
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        if (tabCycle[static_cast<std::size_t>(i)].first->Widget() == active) {
            start = i;
        }
    }
    const bool hasActive = start >= 0 && start < n;
    const std::ptrdiff_t steps = hasActive ? n - 1 : n;
    for (std::ptrdiff_t k = 1; k <= steps; ++k) {
        const std::ptrdiff_t i = ((forward ? start + k : start - k) % n + n) % n;
        const auto& [control, desc] = tabCycle[static_cast<std::size_t>(i)];
        QWidget* w = control->Widget();
        if (desc->tabStop && w->isVisible() && w->isEnabled()) {
            w->setFocus(reason);
            if (auto* edit = qobject_cast<QLineEdit*>(w)) {
                edit->selectAll();
            }
            return;
        }
    }
}

void TForm::Impl::OnFocusChanged(QWidget* old, QWidget* now)
{
    if (old == nullptr || now == nullptr || window.isNull() || now->window() != window) {
        return; // the window lost the focus, or another window took it
    }
    RunExitOf(old);
}

// Raises the exit event of an edit that the layout binds one to.
void TForm::Impl::RunExitOf(QWidget* edit)
{
    if (qobject_cast<QLineEdit*>(edit) == nullptr) {
        return;
    }
    if (const TControlDesc* desc = DescOf(edit); desc != nullptr && !desc->onExit.empty()) {
        Raise(desc->onExit, ControlOf(edit));
    }
}

bool TForm::Impl::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return FilterDrop(qobject_cast<QWidget*>(watched), static_cast<QDropEvent*>(event));
    default:
        break;
    }
    if (event->type() != QEvent::KeyPress || resending) {
        return false;
    }
    auto* target = qobject_cast<QWidget*>(watched);
    auto* key = static_cast<QKeyEvent*>(event);
    const auto mods = key->modifiers() & ~Qt::KeypadModifier;
    if (key->key() == Qt::Key_Tab && (mods & (Qt::ControlModifier | Qt::AltModifier)) == 0) {
        WalkFocus((mods & Qt::ShiftModifier) == 0, (mods & Qt::ShiftModifier) == 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    if (key->key() == Qt::Key_Backtab) {
        WalkFocus(false, Qt::BacktabFocusReason);
        return true;
    }
    return PreviewKey(target, key);
}

bool TForm::Impl::PreviewKey(QWidget* target, QKeyEvent* key)
{
    const bool isEnter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    const auto mods = key->modifiers() & ~Qt::KeypadModifier;
    if (isEnter && mods == Qt::NoModifier && qobject_cast<QPushButton*>(target) != nullptr) {
        return false; // the button presses itself; no character is produced
    }
    if (!layout.keyPreview || layout.onKeyPress.empty()) {
        return false;
    }
    const auto handler = keyPressHandlers.find(layout.onKeyPress);
    if (handler == keyPressHandlers.end() || !handler->second) {
        return false;
    }
    const QString text = key->text();
    char typed = 0;
    if (isEnter) {
        typed = '\r';
    } else if (!text.isEmpty()) {
        typed = windows1252::FromCodePoint(text.toStdU32String().front());
    } else {
        return false; // not a character key
    }
    char changed = typed;
    handler->second(owner, changed);
    if (changed == typed) {
        return false;
    }
    if (changed != 0 && target != nullptr) {
        // The handler replaced the character: the control receives the new one.
        const QString replacement(QChar(static_cast<char16_t>(windows1252::ToCodePoint(changed))));
        QKeyEvent substitute(QEvent::KeyPress, 0, key->modifiers(), replacement);
        resending = true;
        QCoreApplication::sendEvent(target, &substitute);
        resending = false;
    }
    return true;
}

namespace {

// A file of this computer: a file address with no host, or with this
// machine's own name.
bool IsLocalFile(const QUrl& url)
{
    if (!url.isLocalFile()) {
        return false;
    }
    const QString host = url.host();
    return host.isEmpty() || host.compare(u"localhost", Qt::CaseInsensitive) == 0
        || host.compare(QSysInfo::machineHostName(), Qt::CaseInsensitive) == 0;
}

} // namespace

// Addresses dragged over or dropped on an edit with a drop handler: taken as
// a copy (a source that offers only a move is refused, so that no file is
// ever deleted by its file manager), and delivered to the handler once the
// drop is over.  Anything else (dropped text) goes to the edit as usual.
bool TForm::Impl::FilterDrop(QWidget* target, QDropEvent* drop)
{
    const TControlDesc* desc = DescOf(target);
    const QMimeData* mime = drop->mimeData();
    if (desc == nullptr || desc->onFilesDropped.empty() || mime == nullptr || !mime->hasUrls()) {
        return false;
    }
    if ((drop->possibleActions() & Qt::CopyAction) == 0) {
        drop->ignore();
        return true;
    }
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
    if (drop->type() != QEvent::Drop) {
        return true;
    }
    TDropped dropped;
    for (const QUrl& url : mime->urls()) {
        if (IsLocalFile(url)) {
            dropped.Files.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
        } else {
            dropped.Others.push_back(ToShortText(url.toDisplayString()));
        }
    }
    TControl* control = ControlOf(target);
    QMetaObject::invokeMethod(
        this,
        [this, handler = desc->onFilesDropped, control, dropped = std::move(dropped)] {
            const auto it = dropHandlers.find(handler);
            if (it != dropHandlers.end() && it->second) {
                it->second(control, dropped);
            }
        },
        Qt::QueuedConnection);
    return true;
}

// ---- TForm ----------------------------------------------------------------

TForm::TForm(const TFormDesc& layout) : TObject(layout.name), impl_(std::make_unique<Impl>(this, layout)) {}

TForm::~TForm()
{
    {
        const std::lock_guard<std::mutex> lock(impl_->background->mutex);
        impl_->background->receiver = nullptr;
    }
    if (impl_->backgroundPending > 0) {
        QApplication::restoreOverrideCursor();
    }
    delete impl_->window.data();
}

QWidget* TForm::Widget() const noexcept { return impl_->window.data(); }

std::string TForm::ReadText(const TEdit* edit) const
{
    return ToShortText(static_cast<QLineEdit*>(edit->Widget())->text());
}

void TForm::WriteText(TEdit* edit, std::string_view text)
{
    auto* line = static_cast<QLineEdit*>(edit->Widget());
    EditInputValidator* rule = impl_->inputRules.at(line);
    rule->SetWritingByCode(true);
    line->setText(ToQString(text));
    rule->SetWritingByCode(false);
    line->setCursorPosition(0);
}

void TForm::WriteText(TLabel* label, std::string_view text)
{
    auto* widget = static_cast<QLabel*>(label->Widget());
    widget->setText(ToQString(text));
    widget->adjustSize();
}

void TForm::FocusNext() { impl_->WalkFocus(true, Qt::TabFocusReason); }

void TForm::MessageBox(std::string_view text)
{
    QMessageBox box(impl_->window);
    box.setWindowTitle(impl_->window->windowTitle());
    box.setTextFormat(Qt::PlainText);
    box.setText(ToQString(text));
    box.setStandardButtons(QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    // Whatever the window was busy with waits for the user now.
    const bool busy = QApplication::overrideCursor() != nullptr;
    if (busy) {
        QApplication::setOverrideCursor(Qt::ArrowCursor);
    }
    box.exec();
    if (busy) {
        QApplication::restoreOverrideCursor();
    }
    impl_->window->activateWindow(); // the focus goes back where it was
}

void TForm::Terminate()
{
    impl_->window->close();
    QCoreApplication::quit();
}

// The pointer says that work goes on in the background, as long as any of
// this window's does.
void TForm::Impl::BackgroundStarted()
{
    if (backgroundPending++ == 0) {
        QApplication::setOverrideCursor(Qt::BusyCursor);
    }
}

void TForm::Impl::BackgroundEnded(const TBackgroundResult& result)
{
    if (--backgroundPending == 0) {
        QApplication::restoreOverrideCursor();
    }
    if (result) {
        result();
    }
}

void TForm::RunInBackground(TBackgroundWork work)
{
    impl_->BackgroundStarted();
    auto shared = std::make_shared<TBackgroundWork>(std::move(work));
    auto thread = [link = impl_->background](std::shared_ptr<TBackgroundWork> task) {
        {
            TBackgroundResult result;
            try {
                result = *task ? (*task)() : nullptr;
            } catch (...) {
                result = nullptr; // the window still hears that the work ended
            }
            task.reset();
            const std::lock_guard<std::mutex> lock(link->mutex);
            if (link->receiver != nullptr) {
                auto* impl = static_cast<TForm::Impl*>(link->receiver);
                QMetaObject::invokeMethod(
                    impl, [impl, result = std::move(result)] { impl->BackgroundEnded(result); },
                    Qt::QueuedConnection);
            }
        }
        // Last of all, once nothing of the work is left on this thread.
        backgroundThreads.fetch_sub(1);
    };
    backgroundThreads.fetch_add(1);
    try {
        std::thread(thread, shared).detach();
    } catch (const std::system_error&) {
        // No thread to be had: the work runs here instead.
        backgroundThreads.fetch_sub(1);
        TBackgroundResult result;
        try {
            result = *shared ? (*shared)() : nullptr;
        } catch (...) {
            result = nullptr;
        }
        impl_->BackgroundEnded(result);
    }
}

int BackgroundWorksRunning() noexcept { return backgroundThreads.load(); }

void TForm::Show()
{
    QWidget* w = impl_->window;
    w->show();
    w->activateWindow();
    if (w->focusWidget() == nullptr) {
        impl_->WalkFocus(true, Qt::TabFocusReason);
    }
}

TLabel* TForm::FindLabel(std::string_view name) const { return &dynamic_cast<TLabel&>(*impl_->Find(name)); }
TEdit* TForm::FindEdit(std::string_view name) const { return &dynamic_cast<TEdit&>(*impl_->Find(name)); }
TButton* TForm::FindButton(std::string_view name) const { return &dynamic_cast<TButton&>(*impl_->Find(name)); }

void TForm::BindNotify(const std::string& handler, TNotifyEvent event)
{
    impl_->notifyHandlers[handler] = std::move(event);
}

void TForm::BindKeyPress(const std::string& handler, TKeyPressEvent event)
{
    impl_->keyPressHandlers[handler] = std::move(event);
}

void TForm::BindDrop(const std::string& handler, TDropEvent event)
{
    impl_->dropHandlers[handler] = std::move(event);
}

void TForm::RestoreComponent(std::string_view component, const TPropertyRestorer& restore)
{
    for (const TComponentDesc& desc : impl_->layout.components) {
        if (desc.name != component) {
            continue;
        }
        for (const auto& [name, value] : desc.properties) {
            if (!restore(name, value)) {
                throw std::logic_error("layout stores an unknown property " + desc.name + "." + name);
            }
        }
    }
}

bool LoadToolkitTranslations(const std::string& folder)
{
    const QString where = folder.empty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : FromUtf8(folder);
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QStringLiteral("qtbase_pt_BR"), where) || !QCoreApplication::installTranslator(translator.get())) {
        return false;
    }
    translator.release()->setParent(qApp); // the application keeps it
    return true;
}

int RunApplication(int argc, char** argv, const std::function<std::unique_ptr<TForm>()>& createMainForm)
{
    QApplication app(argc, argv);
    if (!LoadToolkitTranslations()) {
        std::fprintf(stderr, "%s: traduções do Qt (qtbase_pt_BR.qm) não encontradas em %s; "
                             "menus de contexto em inglês\n",
                     qPrintable(QCoreApplication::applicationName()),
                     qPrintable(QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
    }
    const std::unique_ptr<TForm> mainForm = createMainForm();
    mainForm->Show();
    const int status = QApplication::exec();
    if (BackgroundWorksRunning() > 0) {
        // A picture still being read must not hold up the end, nor find the
        // program's objects torn down under it: the program ends here.
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}
