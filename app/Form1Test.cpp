// Drives the real window with key, mouse and drag-and-drop events, on the
// offscreen platform: focus order, Enter, selection on entry, exit rules,
// pasting, the generate and validate commands, the message box, picture
// files dropped on the band field, the edits' context menu and the layout.
#include "Form1.h"

#include "BandDrawing.h"
#include "ImageFiles.h"
#include "SyntheticPictures.h"
#include "WebpWriter.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace {

const QString kInvalidBand = QStringLiteral("Banda Magnética Inválida");
const QString kValidBand = QStringLiteral("Banda Magnética do Cheque correta!");
// Its thirty digits split as 237 2862 4, then 048 000173 5, then 9 4660098264 2: bank, branch and
// a digit; clearing code, cheque number and type; then the account between two more digits.
// kWrongDigitBand differs only in the eighth digit, 5 instead of 4, so it can be read from a
// picture but fails validation.
const QString kPrintedBand = QStringLiteral("<23728624<0480001735>946600982642:");
const QString kWrongDigitBand = QStringLiteral("<23728625<0480001735>946600982642:");

// Whether start-up found Qt's Brazilian Portuguese texts.
bool toolkitTextsLoaded = false;

// Closes the next modal message box as soon as it is up, remembering its
// text and what the window showed meanwhile.
class MessageBoxCloser {
public:
    // The click that raises the box does not return until the box is closed, so the closer must be
    // set up before it and do its work from a timer. It must also live until the box has closed,
    // because the pending timers refer to it.
    explicit MessageBoxCloser(const QLabel* caption)
    {
        QTimer::singleShot(0, [this, caption] { Close(caption); });
    }
    int shown = 0;
    QString text;
    QString captionWhileUp;
    bool windowBlocked = false;

private:
    void Close(const QLabel* caption)
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            // No box is up yet, so look again in 10 ms. Going back through a timer lets the event
            // loop run and bring the box up.
            QTimer::singleShot(10, [this, caption] { Close(caption); });
            return;
        }
        // No further timer is started from here, so one closer handles exactly one box.
        ++shown;
        text = box->text();
        // The caption is read before OK is clicked, which proves that btValidaClick wrote Gerada2
        // before it raised the box and not after.
        captionWhileUp = caption->text();
        windowBlocked = box->isModal() && box->buttons().size() == 1;
        // Clicking OK ends the box and lets the interrupted handler go on, so everything worth
        // recording must be read above this line.
        box->button(QMessageBox::Ok)->click();
    }
};

// Closes every modal message box while it lives, remembering their texts
// and what the window showed while each was up.
class MessageBoxWatcher {
public:
    // Unlike MessageBoxCloser, this keeps polling, for boxes that come up some time after a drop
    // or come more than once. The timer is a member, so the polling stops when the watcher is
    // destroyed.
    explicit MessageBoxWatcher(const QLabel* caption)
    {
        QObject::connect(&timer_, &QTimer::timeout, [this, caption] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                // One entry goes into each of the three lists per box, so the same index in texts,
                // captionsWhileUp and busyWhileUp describes the same box.
                texts << box->text();
                captionsWhileUp << caption->text();
                const QCursor* pointer = QApplication::overrideCursor();
                busyWhileUp << (pointer != nullptr && pointer->shape() == Qt::WaitCursor);
                box->button(QMessageBox::Ok)->click();
            }
        });
        timer_.start(10);
    }
    QStringList texts;
    QStringList captionsWhileUp;
    QList<bool> busyWhileUp; // the busy pointer over the box

private:
    QTimer timer_;
};

// A reader of dropped pictures that holds each read until the test lets it
// go (or ten seconds pass), then reads the file as the window does.
class HeldReader {
public:
    // The returned function shares ownership of the reader's state. A background read may still be
    // inside it after the form, or the test that started it, is gone, and the mutex must outlive
    // that read.
    static std::function<TBandaDaImagem(const std::string&)> Reader(const std::shared_ptr<HeldReader>& held)
    {
        return [held](const std::string& path) {
            std::unique_lock<std::mutex> lock(held->mutex_);
            // Both counters change under the mutex because this runs on the background thread
            // while the test polls Started and Waiting from its own.
            ++held->started_;
            ++held->waiting_;
            // The predicate makes a release that came before the wait count, and it ignores
            // spurious wake-ups. The ten-second limit lets the thread finish even when a failing
            // test returns before calling Release.
            held->changed_.wait_for(lock, std::chrono::seconds(10), [&] { return held->released_; });
            --held->waiting_;
            // The lock is dropped before the file is read, so that Started, Waiting and Release do
            // not block the test's thread while the picture is decoded.
            lock.unlock();
            return LeBandaDaImagem(path);
        };
    }
    // The release is permanent: reads that begin later through the same reader pass straight on.
    void Release()
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }
    // Counts the reads begun so far and does not fall when they end, so a final value of 1 proves
    // that a refused drop never reached the reader.
    int Started()
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        return started_;
    }
    // Counts the reads held at this moment. Tests wait for it to become 1 before acting, so that
    // what they do really happens during a read.
    int Waiting()
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        return waiting_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool released_ = false;
    int started_ = 0;
    int waiting_ = 0;
};

// Counts the paint events a widget gets.
class PaintCounter : public QObject {
public:
    // The widget does not own the filter. Qt drops the filter by itself when the counter is
    // destroyed, so the counter may be a local of the test.
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int painted = 0;

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override
    {
        painted += event->type() == QEvent::Paint ? 1 : 0;
        // Returning false passes the event on; returning true would swallow the paint event and
        // leave the window undrawn.
        return false;
    }
};

} // namespace

// Each test function, and each data row, runs on a new form made by init and destroyed by cleanup,
// so no field text carries over. The pictures are written once by initTestCase and shared by all
// tests, which therefore must not change or remove them.
class Form1Test : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TForm1> form;
    QTemporaryDir pictures; // the files dropped on the window

    // Writes a picture file of the band drawn at 300 dpi, or of a blank
    // page when the band is empty.
    void WritePicture(const QString& name, const QString& band, const char* format)
    {
        // The blank white page stands unless a band is given, in which case the drawn picture
        // replaces it. A failing check in here returns only from this helper: the test is marked
        // as failed, but the caller goes on with its next line.
        cmc7::GrayImage image(900, 200, 255);
        if (!band.isEmpty()) {
            cmc7::ErroDesenho why;
            auto drawn = cmc7::DesenhaImagem(band.toStdString(), 300, &why);
            QVERIFY2(drawn.has_value(), why.Mensagem.c_str());
            image = std::move(*drawn);
        }
        std::vector<std::uint8_t> bytes;
        std::string error;
        // The view is taken only now, after image has its final pixels, since the assignment above
        // replaces them.
        const cmc7::ImageView page = image.view();
        bool written = true;
        if (qstrcmp(format, "png") == 0) {
            written = cmc7::CodificaPng(page, 300, bytes, error);
        } else if (qstrcmp(format, "jpeg") == 0) {
            written = cmc7::CodificaJpeg(page, 90, bytes, error);
        } else if (qstrcmp(format, "webp") == 0) {
            bytes = cmc7::testes::Webp(page, 80); // the product reads WebP but never writes it
        } else {
            // Every format word other than the three above ends up here, so a misspelt one would
            // give a TIFF file.
            written = cmc7::CodificaTiff({&page, 1}, false, bytes, error);
        }
        QVERIFY2(written, error.c_str());
        QFile file(pictures.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file is flushed and closed when it goes out of scope at the end of the helper, so
        // the picture is complete once the helper returns.
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    }
    // The file need not exist: the missing-file row names one that is never written. fromLocalFile
    // also takes care of the blanks and accents in a name such as "cópia da banda.png".
    QUrl Picture(const QString& name) const { return QUrl::fromLocalFile(pictures.filePath(name)); }
    // Drags the data over a control and drops it there, as a file manager
    // does; true when the control took it as a copy.
    static bool Drop(QWidget* target, const QMimeData& data,
                     Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction)
    {
        // The events go straight to the control, with no real drag behind them. sendEvent returns
        // only after the control has handled the event, so data needs to live no longer than this
        // call, even when the read it starts goes on in the background.
        const QPoint at(target->width() / 2, target->height() / 2);
        QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        // A control that refuses the drag at its entry would get no drop from a real drag either,
        // so nothing more is sent.
        if (!enter.isAccepted()) {
            return false;
        }
        QDragMoveEvent move(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &move);
        QDropEvent drop(QPointF(at), offered, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &drop);
        // The action must come out as a copy even though a move was offered too, because after a
        // move the source would remove its file.
        return drop.isAccepted() && drop.dropAction() == Qt::CopyAction;
    }
    // True means only that the control took the drop. Two files or a web address are taken as
    // well, and refused afterwards with a message.
    static bool DropUrls(QWidget* target, const QList<QUrl>& urls)
    {
        QMimeData data;
        data.setUrls(urls);
        return Drop(target, data);
    }

    // Controls are found by the names in the layout. An unknown name gives a null pointer, and the
    // pointers found are good only until cleanup or a test resets the form.
    QLineEdit* Edit(const char* name) const { return form->Widget()->findChild<QLineEdit*>(name); }
    QPushButton* Button(const char* name) const { return form->Widget()->findChild<QPushButton*>(name); }
    QLabel* Label(const char* name) const { return form->Widget()->findChild<QLabel*>(name); }
    // Gives an empty string when nothing has the focus, so a comparison fails with a readable text
    // instead of a crash.
    static QString Focused()
    {
        QWidget* w = QApplication::focusWidget();
        return w != nullptr ? w->objectName() : QString();
    }
    // The key goes to whatever has the focus, as from a real keyboard. Some widget must have it,
    // which is why init waits for the window to become active.
    static void Press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), key, mods);
    }
    static void Type(const QString& text) { QTest::keyClicks(QApplication::focusWidget(), text); }
    // Clicks near the left edge at half height, a point inside even the narrowest fields, such as
    // eTipif with its 17 pixels.
    void ClickOn(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(4, w->height() / 2)); }
    // Moves to a field by Tab from eComp, so that it is entered by the keyboard.
    void FocusByTab(const char* name)
    {
        // Every field passed on the way is left again, so its exit rule runs: reaching eBanda also
        // refills the top line and recomputes its check digits. The cycle has 16 stops, so 20
        // presses are more than a full round and a name that cannot be reached ends in the failed
        // comparison below.
        Edit("eComp")->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < 20 && Focused() != name; ++i) {
            Press(Qt::Key_Tab);
        }
        QCOMPARE(Focused(), QString(name));
    }
    // Pastes through the clipboard with Ctrl+V, as the user does; inserts
    // the text where the platform has no clipboard.
    static void Paste(QLineEdit* edit, const QString& text)
    {
        QApplication::clipboard()->setText(text);
        // The text is read back to learn whether the clipboard works here. Without that check
        // Ctrl+V could paste nothing and the test would blame the field. Like a paste, insert
        // replaces the selection.
        if (QApplication::clipboard()->text() == text) {
            QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        } else {
            edit->insert(text);
        }
    }
    // The texts of the actions in an edit's right-click menu, without their
    // shortcuts.
    static QStringList ContextMenuOf(QLineEdit* edit)
    {
        const QPoint at(4, edit->height() / 2);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, edit->mapToGlobal(at));
        // The menu opens without blocking, so the call returns while the menu is still up and can
        // be found as the active popup.
        QCoreApplication::sendEvent(edit, &event);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr) {
            return {};
        }
        QStringList texts;
        for (const QAction* action : menu->actions()) {
            if (!action->isSeparator()) {
                // An action's text holds its shortcut after a tab, so "&Copiar" followed by a tab
                // and "Ctrl+C" gives "&Copiar". The ampersands stay, since the translations are
                // compared with them.
                texts << action->text().section(u'\t', 0, 0);
            }
        }
        // An open popup would go on taking the mouse and keyboard input meant for the window, so
        // it is closed before the next step.
        menu->close();
        return texts;
    }
    // The texts are set without moving the focus, so no exit rule runs and the check digit fields
    // keep their old values. Give the values at full width when a test compares exact results.
    void SetTopLine(const QString& comp, const QString& banco, const QString& agencia,
                    const QString& conta, const QString& cheque, const QString& tipo, const QString& razao)
    {
        Edit("eComp")->setText(comp);
        Edit("eBanco")->setText(banco);
        Edit("eAgencia")->setText(agencia);
        Edit("eConta")->setText(conta);
        Edit("eCheque")->setText(cheque);
        Edit("eTipif")->setText(tipo);
        Edit("eRazao")->setText(razao);
    }

private slots:
    // Runs once before all tests. Each picture holds the same band in another format or under
    // another name, apart from the wrong-digit one, the blank page and the text file.
    void initTestCase()
    {
        QVERIFY(pictures.isValid());
        WritePicture("banda.png", kPrintedBand, "png");
        WritePicture("banda.jpg", kPrintedBand, "jpeg");
        WritePicture("banda.tif", kPrintedBand, "tiff");
        WritePicture("banda.webp", kPrintedBand, "webp");
        WritePicture("cópia da banda.png", kPrintedBand, "png");
        WritePicture("errada.png", kWrongDigitBand, "png");
        WritePicture("branca.png", "", "png");
        // A whole cheque photographed a little askew, printed text and
        // handwriting above the band.
        cmc7::sintetico::Cena cheque;
        cheque.Banda = kPrintedBand.toStdString();
        cheque.RotacaoGraus = -3;
        cheque.Perspectiva = 0.05;
        cheque.Ruido = 4;
        cheque.Luz = 0.3;
        std::vector<std::uint8_t> jpeg;
        std::string error;
        QVERIFY2(cmc7::CodificaJpeg(cmc7::sintetico::Gera(cheque).Imagem.view(), 90, jpeg, error), error.c_str());
        QFile photo(pictures.filePath("cheque.jpg"));
        QVERIFY(photo.open(QIODevice::WriteOnly));
        photo.write(reinterpret_cast<const char*>(jpeg.data()), static_cast<qint64>(jpeg.size()));
        photo.close();
        // Plain text under a picture's name: the reader must judge the file by its content and not
        // by its extension.
        QFile text(pictures.filePath("texto.png"));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write(kPrintedBand.toUtf8());
    }

    // Focus and selection exist only in an active window, so each test starts after the window has
    // become active, with eComp focused.
    void init()
    {
        form = std::make_unique<TForm1>();
        form->Show();
        QVERIFY(QTest::qWaitForWindowActive(form->Widget()));
    }
    void cleanup() { form.reset(); }

    // Walks Form1Layout itself and compares each description with the live widget, so a position
    // or text changed in the layout needs no change here. The count, the window's title and size,
    // the hints and the sampled colours are written out and do need one.
    void layoutHasEveryControlAsDescribed()
    {
        const TFormDesc& layout = Form1Layout();
        QCOMPARE(layout.controls.size(), std::size_t{37}); // and the CMC7 component
        QCOMPARE(form->Widget()->windowTitle(), QStringLiteral("Exemplo de Uso do Componente TCMC7"));
        QCOMPARE(form->Widget()->frameGeometry().size(), QSize(507, 409));
        for (const TControlDesc& d : layout.controls) {
            QWidget* w = form->Widget()->findChild<QWidget*>(QString::fromStdString(d.name));
            QVERIFY2(w != nullptr, d.name.c_str());
            QCOMPARE(w->pos(), QPoint(d.left, d.top));
            QCOMPARE(w->isEnabled(), d.enabled);
            const QString text = QString::fromStdString(d.text);
            switch (d.kind) {
            case TControlKind::Label:
                QVERIFY(qobject_cast<QLabel*>(w) != nullptr);
                QCOMPARE(static_cast<QLabel*>(w)->text(), text);
                // A label is checked for showing its whole caption and not for its described size,
                // since it may grow wider than the layout says: Gerada1 is described 10 pixels
                // wide and later shows a whole band.
                QVERIFY2(w->width() >= w->sizeHint().width(), d.name.c_str()); // whole caption
                break;
            case TControlKind::Edit:
                QVERIFY(qobject_cast<QLineEdit*>(w) != nullptr);
                QCOMPARE(static_cast<QLineEdit*>(w)->text(), text);
                QCOMPARE(w->size(), QSize(d.width, d.height));
                break;
            case TControlKind::Button:
                QVERIFY(qobject_cast<QPushButton*>(w) != nullptr);
                QCOMPARE(static_cast<QPushButton*>(w)->text(), text);
                QCOMPARE(w->size(), QSize(d.width, d.height));
                // A default button could answer an Enter pressed in another field, where Enter
                // must only move the focus.
                QVERIFY(!static_cast<QPushButton*>(w)->isDefault());
                break;
            }
            // Controls described without a font, such as the edits of the top line, are not
            // checked here.
            if (d.font) {
                QCOMPARE(w->font().pixelSize(), d.font->pixelHeight);
                QCOMPARE(w->font().bold(), d.font->bold);
                QCOMPARE(w->font().italic(), d.font->italic);
            }
        }
        // Hints, with their line breaks, on these four fields and no others.
        for (const char* name : {"eDVAgencia", "eRazao", "eConta", "eTipif"}) {
            QVERIFY2(!Edit(name)->toolTip().isEmpty(), name);
        }
        // Hints are shown as rich text, so line feeds must become br tags and angle brackets must
        // be escaped. Otherwise the sample band in eRazao's hint would be taken for markup and
        // vanish.
        QVERIFY(Edit("eTipif")->toolTip().contains("5-Comum<br>6-Banc"));
        QVERIFY(Edit("eRazao")->toolTip().contains("&lt;23728624&gt;0480001735&gt;9*466*00982642:"));
        QVERIFY(Edit("eComp")->toolTip().isEmpty());
        QVERIFY(Button("btGerar")->toolTip().isEmpty());
        // Colours of the captions and of the part fields.
        QCOMPARE(Label("Label1")->palette().color(QPalette::WindowText), QColor(0, 128, 0));
        QCOMPARE(Label("Label2")->palette().color(QPalette::WindowText), QColor(255, 0, 0));
        QCOMPARE(Edit("cConta")->palette().color(QPalette::Text), QColor(0, 0, 255));
        QCOMPARE(Edit("eBanda")->palette().color(QPalette::Text), QColor(255, 0, 0));
        QCOMPARE(Button("btGerar")->palette().color(QPalette::ButtonText), QColor(0, 0, 255));
        // The component as its layout restores it.
        QVERIFY(!form->CMC7.Valido());
        QVERIFY(form->CMC7.CMC7().empty());
        QVERIFY(form->CMC7.Banco().empty());
    }

    // The selection matters for typing: eComp already holds its three characters, so the 1 fits
    // only because it replaces the selected zeros. Leaving the field then fills "1" up to "001",
    // and eBanco is entered with its own text selected.
    void startsInECompWithItsZerosSelected()
    {
        QCOMPARE(Focused(), QStringLiteral("eComp"));
        QCOMPARE(Edit("eComp")->selectedText(), QStringLiteral("000"));
        Type("1");
        Press(Qt::Key_Return);
        QCOMPARE(Edit("eComp")->text(), QStringLiteral("001"));
        QCOMPARE(Focused(), QStringLiteral("eBanco"));
        QCOMPARE(Edit("eBanco")->selectedText(), QStringLiteral("000"));
    }

    // The cycle follows the layout's tab orders without the four disabled fields. eComp stands at
    // both ends to show that the walk wraps round.
    void tabWalksTheWholeCycleBothWays()
    {
        const QStringList cycle = {"eComp", "eBanco", "eAgencia", "eRazao", "eConta", "eCheque",
                                   "eTipif", "btGerar", "eBanda", "btValida", "btSair", "cComp",
                                   "cBanco", "cAgencia", "cConta", "cCheque", "eComp"};
        for (qsizetype i = 1; i < cycle.size(); ++i) {
            Press(Qt::Key_Tab);
            QCOMPARE(Focused(), cycle[i]);
        }
        // The focus is back on the last entry, eComp, so the walk backwards starts at the entry
        // before it, cCheque.
        for (qsizetype i = cycle.size() - 2; i >= 0; --i) {
            Press(Qt::Key_Tab, Qt::ShiftModifier);
            QCOMPARE(Focused(), cycle[i]);
        }
    }

    // The walk is cut into stretches because Enter on a button presses it and does not move on.
    // Each stretch therefore ends at a button or at the start of the cycle, and the next one
    // begins with a focus set by hand.
    void enterMovesLikeTabFromEveryField()
    {
        const QStringList fromEdits = {"eComp", "eBanco", "eAgencia", "eRazao", "eConta",
                                       "eCheque", "eTipif", "btGerar"};
        for (qsizetype i = 1; i < fromEdits.size(); ++i) {
            Press(Qt::Key_Return);
            QCOMPARE(Focused(), fromEdits[i]);
        }
        Edit("eBanda")->setFocus(Qt::TabFocusReason);
        Press(Qt::Key_Enter); // the keypad's Enter too
        QCOMPARE(Focused(), QStringLiteral("btValida"));
        const QStringList parts = {"cComp", "cBanco", "cAgencia", "cConta", "cCheque", "eComp"};
        Edit("cComp")->setFocus(Qt::TabFocusReason);
        for (qsizetype i = 1; i < parts.size(); ++i) {
            Press(Qt::Key_Return);
            QCOMPARE(Focused(), parts[i]);
        }
        // Enter never reaches a field as a character.
        QCOMPARE(Edit("cCheque")->text(), QStringLiteral("000000"));
    }

    // The first band comes from the fields as the layout leaves them, all zeros with type 5 and no
    // prefix. EnterPress must leave the key to a focused button.
    void enterOnAButtonPressesItAndKeepsTheFocus()
    {
        Button("btGerar")->setFocus(Qt::TabFocusReason);
        Press(Qt::Key_Return);
        QCOMPARE(Label("Gerada1")->text(), QStringLiteral("<00000009<0000000005>000000000000:"));
        QCOMPARE(Focused(), QStringLiteral("btGerar"));

        Edit("eBanda")->setText("<23728624>0480001735>9*466*00982642:");
        Button("btValida")->setFocus(Qt::TabFocusReason);
        Press(Qt::Key_Return);
        QCOMPARE(Label("Gerada2")->text(), kValidBand);
        QCOMPARE(Focused(), QStringLiteral("btValida"));

        Button("btSair")->setFocus(Qt::TabFocusReason);
        Press(Qt::Key_Return);
        // The window only disappears here: the form object stays until cleanup, and the test
        // program goes on.
        QVERIFY(!form->Widget()->isVisible());
    }

    void keyboardEntrySelectsAllAndAClickSelectsNothing()
    {
        // Entered by Tab, the field selects its whole text so that typing replaces it. A click
        // leaves the text unselected, so that a single digit can be corrected.
        FocusByTab("eConta");
        QCOMPARE(Edit("eConta")->selectedText(), QStringLiteral("0000000000"));
        ClickOn(Edit("cConta"));
        QCOMPARE(Focused(), QStringLiteral("cConta"));
        QVERIFY(!Edit("cConta")->hasSelectedText());
        // Full fields refuse typing until something is removed or selected.
        ClickOn(Edit("eCheque"));
        // All six places of eCheque are taken and nothing is selected, so the 9 is refused.
        Type("9");
        QCOMPARE(Edit("eCheque")->text(), QStringLiteral("000000"));
    }

    // The focus must stay where it was, on eComp, after a click on each of the computed digits.
    void disabledDisplayFieldsAreNeverReached()
    {
        for (const char* name : {"eDVAgencia", "eC1", "eC2", "eC3"}) {
            ClickOn(Edit(name));
            QCOMPARE(Focused(), QStringLiteral("eComp"));
        }
    }

    void maxLengthLimitsTypingOnly()
    {
        FocusByTab("eAgencia");
        // The 1 replaces the selected zeros, the digits up to 4 fill the field, and the 5 finds no
        // place.
        Type("12345");
        QCOMPARE(Edit("eAgencia")->text(), QStringLiteral("1234"));
        // Text written by code is not cut; it can still be shortened by hand.
        form->WriteText(form->eTipif, "56789");
        QCOMPARE(Edit("eTipif")->text(), QStringLiteral("56789"));
        // Focus by mouse, then the caret set at the end without a selection: entered by Tab, the
        // text would be selected and the 1 would replace it instead of being refused.
        Edit("eTipif")->setFocus(Qt::MouseFocusReason);
        Edit("eTipif")->end(false);
        Type("1");
        QCOMPARE(Edit("eTipif")->text(), QStringLiteral("56789"));
        Press(Qt::Key_Backspace);
        // The text is still over the limit of one character after the Backspace, so removing a
        // character by hand does not cut the rest.
        QCOMPARE(Edit("eTipif")->text(), QStringLiteral("5678"));
        // No limit on the band field.
        Edit("eBanda")->setFocus(Qt::TabFocusReason);
        Type(QString(300, '7'));
        QCOMPARE(Edit("eBanda")->text().size(), 300);
    }

    void leavingTopLineFieldsFillsThemAndComputesCheckDigits()
    {
        // Each Type replaces the zeros selected on entry, and each Return leaves the field and
        // runs its rule.
        Type("18");
        Press(Qt::Key_Return);
        Type("341");
        Press(Qt::Key_Return);
        Type("123");
        Press(Qt::Key_Return);
        QCOMPARE(Edit("eComp")->text(), QStringLiteral("018"));
        QCOMPARE(Edit("eBanco")->text(), QStringLiteral("341"));
        QCOMPARE(Edit("eAgencia")->text(), QStringLiteral("0123"));
        // Both digits come from the filled texts: the branch digit from "0123" and "341", and C1
        // from "0183410123", the three fields joined. This is why eAgenciaExit fills its own field
        // before it computes anything.
        QCOMPARE(Edit("eDVAgencia")->text(), QStringLiteral("6"));
        QCOMPARE(Edit("eC1")->text(), QStringLiteral("6"));
        QCOMPARE(Focused(), QStringLiteral("eRazao"));

        Press(Qt::Key_Return); // leaving eRazao refills eCheque and C3
        Type("12345");
        Press(Qt::Key_Return);
        // Five zeros are put before "12345" to reach ten characters, and C2 is computed from the
        // filled text.
        QCOMPARE(Edit("eConta")->text(), QStringLiteral("0000012345"));
        QCOMPARE(Edit("eC2")->text(), QStringLiteral("5"));
        Type("42");
        Press(Qt::Key_Tab);
        QCOMPARE(Edit("eCheque")->text(), QStringLiteral("000042"));
        QCOMPARE(Edit("eC3")->text(), QStringLiteral("6"));

        // A bank changed after the branch was left changes nothing yet.
        FocusByTab("eBanco");
        Type("001");
        Press(Qt::Key_Return);
        QCOMPARE(Edit("eDVAgencia")->text(), QStringLiteral("6"));
        QCOMPARE(Edit("eC1")->text(), QStringLiteral("6"));
        Type("0006");
        Press(Qt::Key_Return);
        // The branch digit can be the letter X, so eDVAgencia must not be treated as a number.
        QCOMPARE(Edit("eDVAgencia")->text(), QStringLiteral("X"));
    }

    // The rules fill and never check: letters and blanks pass through to the check digit
    // functions.
    void exitRulesTakeWhateverTheFieldHolds()
    {
        // An emptied field becomes zeros; a letter stays where it is.
        Press(Qt::Key_Backspace);
        Press(Qt::Key_Return);
        QCOMPARE(Edit("eComp")->text(), QStringLiteral("000"));
        FocusByTab("eComp");
        Type("1A");
        Press(Qt::Key_Tab);
        QCOMPARE(Edit("eComp")->text(), QStringLiteral("01A"));

        // Leaving eRazao refills eCheque and C3 and leaves eRazao alone.
        Edit("eCheque")->setText("7");
        FocusByTab("eRazao");
        Type(" 4x");
        Press(Qt::Key_Tab);
        QCOMPARE(Edit("eRazao")->text(), QStringLiteral(" 4x"));
        QCOMPARE(Edit("eCheque")->text(), QStringLiteral("000007"));
        QCOMPARE(Edit("eC3")->text(), QString(QChar(TCMC7::Modulo11("000007"))));
    }

    // The press moves the focus before the button's click is handled, so btGerarClick reads
    // "000042" and not "42". In the expected call the bank comes first and the clearing code
    // third, unlike the order on the window.
    void clickingAButtonRunsTheExitRuleFirst()
    {
        FocusByTab("eCheque");
        Type("42");
        ClickOn(Button("btGerar"));
        QCOMPARE(Edit("eCheque")->text(), QStringLiteral("000042"));
        QCOMPARE(Label("Gerada1")->text(),
                 QString::fromStdString(TCMC7::GeraCMC7("000", "0000", "000", "000042", "0000000000", "5", "")));
    }

    // The prefix takes the account's leading places: 0000098264 gives 9 0000098264 5 in the last
    // part without a prefix, and 9 4660098264 2 with 466. Blanks around the prefix are trimmed,
    // and a prefix of blanks counts as none. A wrong type gives a failure text in place of the
    // band.
    void generateShowsTheBandOrTheFailureText_data()
    {
        QTest::addColumn<QString>("razao");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("shown");
        QTest::newRow("no prefix") << "" << "5" << "<23728624<0480001735>900000982645:";
        QTest::newRow("prefix 466") << "466" << "5" << "<23728624<0480001735>946600982642:";
        QTest::newRow("prefix with blanks") << " 466\t" << "5" << "<23728624<0480001735>946600982642:";
        QTest::newRow("blanks only") << "   " << "5" << "<23728624<0480001735>900000982645:";
        QTest::newRow("empty type") << "" << "" << "Parametros incorretos.";
        QTest::newRow("letter type") << "" << "X" << "Parametros incorretos.";
    }
    void generateShowsTheBandOrTheFailureText()
    {
        QFETCH(QString, razao);
        QFETCH(QString, tipo);
        QFETCH(QString, shown);
        SetTopLine("048", "237", "2862", "0000098264", "000173", tipo, razao);
        // Marker texts in the lower half of the window show that generating writes to Gerada1
        // alone.
        Edit("eBanda")->setText("left alone");
        Edit("cComp")->setText("111");
        ClickOn(Button("btGerar"));
        QCOMPARE(Label("Gerada1")->text(), shown);
        // The label must have grown from its described 10 pixels to show the whole text.
        QVERIFY(Label("Gerada1")->width() >= Label("Gerada1")->sizeHint().width());
        QCOMPARE(Edit("eBanda")->text(), QStringLiteral("left alone"));
        QCOMPARE(Edit("cComp")->text(), QStringLiteral("111"));
        QCOMPARE(Label("Gerada2")->text(), QStringLiteral("0"));
    }

    // All four spellings hold the same thirty digits; marks, asterisks and characters outside the
    // code page do not change the parts.
    void validateSplitsAValidBand_data()
    {
        QTest::addColumn<QString>("band");
        QTest::newRow("asterisks") << "<23728624>0480001735>9*466*00982642:";
        QTest::newRow("generated") << "<23728624<0480001735>946600982642:";
        QTest::newRow("bare digits") << "237286240480001735946600982642";
        QTest::newRow("outside the code page") << "中<23728624<0480001735>946600982642:😀€";
    }
    void validateSplitsAValidBand()
    {
        QFETCH(QString, band);
        Edit("eBanda")->setText(band);
        ClickOn(Button("btValida"));
        QCOMPARE(Edit("cComp")->text(), QStringLiteral("048"));
        QCOMPARE(Edit("cBanco")->text(), QStringLiteral("237"));
        QCOMPARE(Edit("cAgencia")->text(), QStringLiteral("2862"));
        // The account comes back as it stands in the band, ten digits with the prefix 466 in
        // front, and not as the account typed in eConta.
        QCOMPARE(Edit("cConta")->text(), QStringLiteral("4660098264"));
        QCOMPARE(Edit("cCheque")->text(), QStringLiteral("000173"));
        QCOMPARE(Label("Gerada2")->text(), kValidBand);
        QVERIFY(!form->CMC7.Valido()); // the component's own band is never assigned
    }

    // The second row changes only the last digit, from 2 to 3, so a check digit no longer agrees.
    // The third lacks one of the thirty digits.
    void validateReportsAnInvalidBand_data()
    {
        QTest::addColumn<QString>("band");
        QTest::newRow("empty") << "";
        QTest::newRow("changed digit") << "<23728624>0480001735>9*466*00982643:";
        QTest::newRow("29 digits") << "<23728624<0480001735>94660098264:";
    }
    void validateReportsAnInvalidBand()
    {
        QFETCH(QString, band);
        // A valid band first fills the part fields; without it, the check that an invalid band
        // empties them would prove little.
        Edit("eBanda")->setText("<23728624>0480001735>9*466*00982642:");
        ClickOn(Button("btValida"));
        QCOMPARE(Edit("cConta")->text(), QStringLiteral("4660098264"));

        Edit("eBanda")->setText(band);
        // The closer must exist before the click, because ClickOn does not return until the box is
        // closed.
        MessageBoxCloser closer(Label("Gerada2"));
        ClickOn(Button("btValida"));
        QCOMPARE(closer.shown, 1);
        QCOMPARE(closer.text, QStringLiteral("BANDA INVÁLIDA !"));
        QCOMPARE(closer.captionWhileUp, kInvalidBand);
        QVERIFY(closer.windowBlocked);
        for (const char* name : {"cComp", "cBanco", "cAgencia", "cConta", "cCheque"}) {
            QVERIFY2(Edit(name)->text().isEmpty(), name);
        }
        // The window becomes active again some time after the box closes, and until then no field
        // reports the focus.
        QVERIFY(QTest::qWaitForWindowActive(form->Widget()));
        QCOMPARE(Focused(), QStringLiteral("btValida"));
    }

    void pastingAMegabyteIntoTheBandField()
    {
        // The band's 34 characters stand before 1,048,576 ideographs, so the text is 1,048,610
        // characters long.
        const QString huge = "<23728624<0480001735>946600982642:" + QString(1 << 20, QChar(0x4E2D));
        QApplication::clipboard()->setText(huge);
        FocusByTab("eBanda");
        if (QApplication::clipboard()->text() == huge) {
            Press(Qt::Key_V, Qt::ControlModifier);
        } else {
            Edit("eBanda")->insert(huge); // no clipboard on this platform
        }
        QCOMPARE(Edit("eBanda")->text().size(), huge.size());
        ClickOn(Button("btValida"));
        // Only the first 255 characters count: the band at its head is valid.
        QCOMPARE(Label("Gerada2")->text(), kValidBand);

        // Now the band stands far behind the 255 characters that are looked at, so the same digits
        // no longer count and the invalid-band box comes up.
        Edit("eBanda")->setText(QString(1 << 20, QChar(0x4E2D)) + "<23728624<0480001735>946600982642:");
        MessageBoxCloser closer(Label("Gerada2"));
        ClickOn(Button("btValida"));
        QCOMPARE(closer.shown, 1);
    }

    // The cut at the first line break comes before the maximum length: "123456" is what remains of
    // the pasted text, and eAgencia's four places keep "1234". With the caret at 5 in "<2372>",
    // "86" lands before the closing mark. A break at the very start leaves nothing to insert.
    void aPasteKeepsItsFirstLine_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("cursor"); // -1: the whole text selected
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("after");
        const QString band = "<23728624>0480001735>9*466*00982642:";
        QTest::newRow("band, line feed, more") << "eBanda" << "" << 0 << band + "\nmais texto" << band;
        QTest::newRow("carriage return and line feed") << "eBanda" << "" << 0 << band + "\r\n" << band;
        QTest::newRow("several lines") << "eBanda" << "" << 0 << "a\nb\nc" << "a";
        QTest::newRow("line separator") << "eBanda" << "" << 0 << QString("ab") + QChar(0x2028) + "cd" << "ab";
        QTest::newRow("into the middle") << "eBanda" << "<2372>" << 5 << "86\n24" << "<237286>";
        QTest::newRow("over a selection") << "eBanda" << "velho" << -1 << "novo\nlinha" << "novo";
        QTest::newRow("break first") << "eBanda" << "abc" << 3 << "\nxyz" << "abc";
        QTest::newRow("no break") << "eBanda" << "" << 0 << band << band;
        QTest::newRow("top line") << "eRazao" << "" << 0 << "46\n6" << "46";
        QTest::newRow("top line, then the max length") << "eAgencia" << "0000" << -1 << "123456\n7" << "1234";
        QTest::newRow("top line, a short first line") << "eConta" << "0000000000" << -1 << "98264\r\n1" << "98264";
        QTest::newRow("top line, after the caret") << "eRazao" << "4" << 1 << "66\n777" << "466";
        QTest::newRow("top line, full field") << "eCheque" << "000000" << 6 << "1\n2" << "000000";
    }
    void aPasteKeepsItsFirstLine()
    {
        QFETCH(QString, field);
        QFETCH(QString, before);
        QFETCH(int, cursor);
        QFETCH(QString, pasted);
        QFETCH(QString, after);
        QLineEdit* edit = Edit(field.toLatin1().constData());
        edit->setText(before);
        // Text, focus and caret are set in this order, and the focus comes by mouse, since entry
        // by keyboard would select everything and undo the caret position being tested.
        edit->setFocus(Qt::MouseFocusReason);
        if (cursor < 0) {
            edit->selectAll();
        } else {
            edit->setCursorPosition(cursor);
        }
        Paste(edit, pasted);
        QCOMPARE(edit->text(), after);
    }

    // There are three outcomes: a valid band lands and is split; a band with a wrong digit lands
    // too, and then fails validation; and anything unread leaves the field at "antes" and the
    // caption at its initial "0".
    void droppingAFileOnTheBandField_data()
    {
        QTest::addColumn<QList<QUrl>>("dropped");
        QTest::addColumn<QString>("band");    // the field afterwards
        QTest::addColumn<QString>("caption"); // Gerada2 afterwards
        QTest::addColumn<QString>("message"); // the message box's text starts so; empty: none
        const QString before = QStringLiteral("antes");
        QTest::newRow("PNG") << QList{Picture("banda.png")} << kPrintedBand << kValidBand << "";
        QTest::newRow("JPEG") << QList{Picture("banda.jpg")} << kPrintedBand << kValidBand << "";
        QTest::newRow("TIFF") << QList{Picture("banda.tif")} << kPrintedBand << kValidBand << "";
        QTest::newRow("WebP") << QList{Picture("banda.webp")} << kPrintedBand << kValidBand << "";
        QTest::newRow("a photo of the cheque") << QList{Picture("cheque.jpg")} << kPrintedBand << kValidBand << "";
        QTest::newRow("accented name") << QList{Picture("cópia da banda.png")} << kPrintedBand << kValidBand << "";
        QTest::newRow("wrong check digit") << QList{Picture("errada.png")} << kWrongDigitBand << kInvalidBand
                                           << "BANDA INVÁLIDA !";
        QTest::newRow("no band") << QList{Picture("branca.png")} << before << "0"
                                 << "Nenhuma banda CMC-7 foi encontrada na imagem.";
        QTest::newRow("not a picture") << QList{Picture("texto.png")} << before << "0"
                                       << "Não foi possível ler a imagem: não é uma imagem PNG, JPEG, TIFF ou WebP.";
        QTest::newRow("missing file") << QList{Picture("sumiu.png")} << before << "0" << "Não foi possível ler a imagem: arquivo não encontrado.";
        QTest::newRow("two files") << QList{Picture("banda.png"), Picture("banda.jpg")} << before << "0"
                                   << "Solte um único arquivo de imagem (PNG, JPEG, TIFF ou WebP) sobre a banda.";
        QTest::newRow("a web address") << QList{QUrl("https://exemplo.com.br/banda.png")} << before << "0"
                                       << "Só arquivos deste computador podem ser lidos; salve a imagem antes de soltá-la:\n"
                                          "https://exemplo.com.br/banda.png";
        // The address names a host, so it is not a file of this computer, although its scheme is
        // file.
        QTest::newRow("another machine's file") << QList{QUrl("file://servidor/cheques/banda.png")} << before << "0"
                                                << "Só arquivos deste computador podem ser lidos";
    }
    void droppingAFileOnTheBandField()
    {
        QFETCH(QList<QUrl>, dropped);
        QFETCH(QString, band);
        QFETCH(QString, caption);
        QFETCH(QString, message);
        // The markers "antes" and "9" tell untouched fields from emptied and refilled ones at the
        // end of the test.
        Edit("eBanda")->setText("antes");
        for (const char* name : {"cComp", "cBanco", "cAgencia", "cConta", "cCheque"}) {
            Edit(name)->setText("9");
        }
        // The watcher comes before the drop because some refusals are raised by eBandaDragDrop
        // itself, before any read begins.
        MessageBoxWatcher boxes(Label("Gerada2"));
        QVERIFY(DropUrls(Edit("eBanda"), dropped));
        if (message.isEmpty()) {
            // The read ends at some later moment, so the test polls. This caption is the last
            // thing btValidaClick writes, so once it shows, the field and its parts are already in
            // place.
            QTRY_COMPARE(Label("Gerada2")->text(), caption);
            QCOMPARE(boxes.texts, QStringList());
        } else {
            QTRY_COMPARE(boxes.texts.size(), 1);
            QVERIFY2(boxes.texts.front().startsWith(message), qPrintable(boxes.texts.front()));
            QCOMPARE(boxes.captionsWhileUp.front(), caption);
            QCOMPARE(boxes.busyWhileUp.front(), false);
        }
        // The null pointer means that no override pointer is left, whether a read took place or
        // the drop was refused at once.
        QCOMPARE(QApplication::overrideCursor(), nullptr); // the busy pointer is gone
        QCOMPARE(Edit("eBanda")->text(), band);
        QCOMPARE(Label("Gerada2")->text(), caption);
        const QStringList parts = {"cComp", "cBanco", "cAgencia", "cConta", "cCheque"};
        QStringList shown;
        for (const QString& name : parts) {
            shown << Edit(name.toLatin1().constData())->text();
        }
        if (caption == kValidBand) {
            QCOMPARE(shown, QStringList({"048", "237", "2862", "4660098264", "000173"}));
        } else if (caption == kInvalidBand) {
            QCOMPARE(shown, QStringList({"", "", "", "", ""}));
        } else {
            QCOMPARE(shown, QStringList({"9", "9", "9", "9", "9"}));
        }
    }

    void theWindowWorksWhileAPictureIsRead()
    {
        auto held = std::make_shared<HeldReader>();
        // The reader is copied into the background work at the moment of the drop, so it must be
        // replaced before dropping.
        form->LeImagem = HeldReader::Reader(held);
        Edit("eBanda")->setText("antes");
        QVERIFY(DropUrls(Edit("eBanda"), {Picture("banda.png")}));
        QTRY_COMPARE(held->Waiting(), 1);
        // The read is held: the window paints, takes keys and runs its rules.
        QVERIFY(QApplication::overrideCursor() != nullptr);
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
        PaintCounter paints(form->Widget());
        form->Widget()->update();
        QTRY_VERIFY(paints.painted > 0);
        FocusByTab("eCheque");
        Type("42");
        Press(Qt::Key_Tab);
        QCOMPARE(Edit("eCheque")->text(), QStringLiteral("000042"));
        // Still held, so none of the painting, typing and filling above waited for the read to
        // end.
        QCOMPARE(held->Waiting(), 1);
        QCOMPARE(Edit("eBanda")->text(), QStringLiteral("antes"));
        held->Release();
        QTRY_COMPARE(Edit("eBanda")->text(), kPrintedBand);
        QCOMPARE(Label("Gerada2")->text(), kValidBand);
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        // The test waits for the background work to finish so that it does not run on into the
        // next test.
        QTRY_COMPARE(BackgroundWorksRunning(), 0);
    }

    // The third row shows that the field's content decides and not whether it was edited:
    // ImagemLida compares the text with the one copied at the drop.
    void duringARead_data()
    {
        QTest::addColumn<QString>("meanwhile"); // what the user does while the read is held
        QTest::addColumn<QString>("band");      // the field afterwards
        QTest::addColumn<QString>("caption");   // Gerada2 afterwards
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("a second drop is refused, the first read lands")
            << "drop" << kPrintedBand << kValidBand
            << QStringList{"Uma imagem ainda está sendo lida; solte a próxima quando a leitura terminar."};
        QTest::newRow("what the user typed stands")
            << "type" << "antes12" << "0"
            << QStringList{"A banda foi alterada enquanto a imagem era lida, e ficou como está. A banda da imagem é:\n"
                           + kPrintedBand};
        QTest::newRow("a field typed into and put back takes the band")
            << "type and undo" << kPrintedBand << kValidBand << QStringList{};
    }
    void duringARead()
    {
        QFETCH(QString, meanwhile);
        QFETCH(QString, band);
        QFETCH(QString, caption);
        QFETCH(QStringList, messages);
        auto held = std::make_shared<HeldReader>();
        form->LeImagem = HeldReader::Reader(held);
        Edit("eBanda")->setText("antes");
        MessageBoxWatcher boxes(Label("Gerada2"));
        QVERIFY(DropUrls(Edit("eBanda"), {Picture("banda.png")}));
        QTRY_COMPARE(held->Waiting(), 1);
        if (meanwhile == "drop") {
            QVERIFY(DropUrls(Edit("eBanda"), {Picture("banda.jpg")}));
            // The refusal must come while the first read is still held, so it is awaited before
            // the release.
            QTRY_COMPARE(boxes.texts.size(), 1);
        } else {
            Edit("eBanda")->setFocus(Qt::MouseFocusReason);
            // Position 5 is the end of "antes", so the typed digits give "antes12", and two
            // Backspaces restore the text held at the drop.
            Edit("eBanda")->setCursorPosition(5);
            Type("12");
            if (meanwhile == "type and undo") {
                Press(Qt::Key_Backspace);
                Press(Qt::Key_Backspace);
            }
        }
        held->Release();
        QTRY_COMPARE(BackgroundWorksRunning(), 0);
        QTRY_COMPARE(boxes.texts, messages);
        QTRY_COMPARE(Edit("eBanda")->text(), band);
        QCOMPARE(Label("Gerada2")->text(), caption);
        // One read in all: the second drop was refused without its picture being opened by the
        // reader.
        QCOMPARE(held->Started(), 1);
        // Once the read is over, the next drop is read.
        form->LeImagem = LeBandaDaImagem;
        Edit("eBanda")->setText("");
        QVERIFY(DropUrls(Edit("eBanda"), {Picture("errada.png")}));
        QTRY_COMPARE(Edit("eBanda")->text(), kWrongDigitBand);
        // The wrong-digit band lands and fails validation, which adds one box to those of the row.
        // It also proves that the mark of a running read was cleared, even where the band was not
        // taken.
        QTRY_COMPARE(boxes.texts.size(), messages.size() + 1);
    }

    void closingDuringAReadDropsItsResult()
    {
        auto held = std::make_shared<HeldReader>();
        form->LeImagem = HeldReader::Reader(held);
        Edit("eBanda")->setText("antes");
        QVERIFY(DropUrls(Edit("eBanda"), {Picture("banda.png")}));
        QTRY_COMPARE(held->Waiting(), 1);
        ClickOn(Button("btSair"));
        QVERIFY(!form->Widget()->isVisible());
        // The window goes while its read is still held; the read's result
        // then finds no window, and nothing else happens.
        form.reset();
        // Destroying the form must also take back the busy pointer, since the read that called for
        // it is still held.
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        held->Release();
        QTRY_COMPARE(BackgroundWorksRunning(), 0);
        // The finished read may still have a result on its way to the window's thread, so the
        // event loop runs a little longer before the test checks that no box came up.
        QTest::qWait(50);
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QCOMPARE(held->Started(), 1);
    }

    void onlyACopyOfADroppedFileIsTaken()
    {
        // A source that only lets its file be moved is refused: taking it
        // would have the file manager delete the picture.
        Edit("eBanda")->setText("antes");
        QMimeData data;
        data.setUrls({Picture("banda.png")});
        // Only a move is offered, so the drag is turned away at its entry and no drop follows.
        QVERIFY(!Drop(Edit("eBanda"), data, Qt::MoveAction));
        QTest::qWait(50);
        QCOMPARE(Edit("eBanda")->text(), QStringLiteral("antes"));
        QVERIFY(QFile::exists(pictures.filePath("banda.png")));
    }

    void droppedTextIsInsertedAsAPasteIs()
    {
        // Text is not a file: the field inserts its first line.
        Edit("eBanda")->setText("");
        QMimeData data;
        data.setText(kPrintedBand + "\nmais");
        // The result is ignored because only the inserted text matters here. Gerada2 at "0" shows
        // that dropped text is not validated, unlike a band read from a picture.
        Drop(Edit("eBanda"), data);
        QCOMPARE(Edit("eBanda")->text(), kPrintedBand);
        QCOMPARE(Label("Gerada2")->text(), QStringLiteral("0"));
        // Files dropped on another field are not read as a band.
        Edit("eConta")->setText("0000000000");
        // eConta names no drop handler in the layout. A band read and validated would have changed
        // Gerada2, so its "0" after the wait shows that nothing was read.
        DropUrls(Edit("eConta"), {Picture("banda.png")});
        QTest::qWait(50);
        QCOMPARE(Label("Gerada2")->text(), QStringLiteral("0"));
    }

    // The three fields stand for the top line, the band and the parts. The exact list also fixes
    // the order of the actions, and the missing translation file is reported first so that a
    // failure explains itself.
    void contextMenusAreInPortuguese()
    {
        QVERIFY2(toolkitTextsLoaded, "Qt's qtbase_pt_BR.qm is missing (Debian: qt6-translations-l10n)");
        const QStringList portuguese = {"&Desfazer", "&Refazer", "Recor&tar", "&Copiar", "C&olar",
                                        "Excluir", "Selecionar tudo"};
        for (const char* name : {"eComp", "eBanda", "cConta"}) {
            Edit(name)->setFocus(Qt::MouseFocusReason);
            QCOMPARE(ContextMenuOf(Edit(name)), portuguese);
        }
    }

    void missingToolkitTextsChangeNothing()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // The folder is still empty, so there is no catalogue to find. The second attempt finds a
        // file of the right name with unusable content, and both must return false.
        QVERIFY(!LoadToolkitTranslations(folder.path().toStdString()));
        QFile broken(folder.filePath("qtbase_pt_BR.qm"));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("not a catalogue");
        // Closed before loading, so that the content is on disk when the catalogue is opened.
        broken.close();
        QVERIFY(!LoadToolkitTranslations(folder.path().toStdString()));
        // The failed attempts must leave the texts loaded at start-up in force. Which text is
        // expected therefore depends on whether main found them.
        QCOMPARE(QCoreApplication::translate("QLineEdit", "&Paste"),
                 toolkitTextsLoaded ? QStringLiteral("C&olar") : QStringLiteral("&Paste"));
    }

    // As with btGerar, the click on btSair first takes the focus from eCheque, so the field is
    // filled before the window closes.
    void closingRunsTheExitRuleFirst()
    {
        FocusByTab("eCheque");
        Type("42");
        ClickOn(Button("btSair"));
        QCOMPARE(Edit("eCheque")->text(), QStringLiteral("000042"));
        QVERIFY(!form->Widget()->isVisible());
    }

    // Width 20 would need nineteen zeros for "1", but only twelve are added, which gives 13
    // characters. In the last row ten zeros and 250 nines make 260 characters, and the cut to 255
    // drops five nines from the right end. Blanks and letters count as characters, so " 1" at
    // width 4 gets two zeros.
    void completaZeros_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<QByteArray>("filled");
        QTest::newRow("empty") << QByteArray("") << 3 << QByteArray("000");
        QTest::newRow("short") << QByteArray("7") << 3 << QByteArray("007");
        QTest::newRow("full") << QByteArray("0123") << 4 << QByteArray("0123");
        QTest::newRow("longer stays") << QByteArray("12345") << 4 << QByteArray("12345");
        QTest::newRow("letters stay") << QByteArray("1A") << 3 << QByteArray("01A");
        QTest::newRow("blanks stay") << QByteArray(" 1") << 4 << QByteArray("00 1");
        QTest::newRow("twelve zeros at most") << QByteArray("1") << 20 << QByteArray("0000000000001");
        QTest::newRow("zero width") << QByteArray("5") << 0 << QByteArray("5");
        QTest::newRow("negative width") << QByteArray("") << -4 << QByteArray("");
        QTest::newRow("cut to 255") << QByteArray(250, '9') << 260 << (QByteArray(10, '0') + QByteArray(245, '9'));
    }
    void completaZeros()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, width);
        QFETCH(QByteArray, filled);
        QCOMPARE(QByteArray::fromStdString(TForm1::CompletaZeros(text.toStdString(), width)), filled);
    }

    // Controls keep their places from the layout in a smaller window, even when cut off, and in a
    // larger one.
    void resizingMovesNoControl()
    {
        const QPoint before = Button("btSair")->pos();
        form->Widget()->resize(300, 200);
        QCOMPARE(Button("btSair")->pos(), before);
        form->Widget()->resize(900, 700);
        QCOMPARE(Button("btSair")->pos(), before);
    }
};

// The application object must exist before any widget or translation. The translations are loaded
// before the first form is made, and the result is kept because two tests depend on it. The exit
// status is the one qExec returns, so a failed test makes the program fail.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    toolkitTextsLoaded = LoadToolkitTranslations(); // as start-up does
    Form1Test test;
    return QTest::qExec(&test, argc, argv);
}

#include "Form1Test.moc"
