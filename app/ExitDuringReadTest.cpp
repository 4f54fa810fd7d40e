// The program as started, ending while a dropped picture is still being
// read: a picture is dropped on the band field, its read held for an hour,
// and "Fechar" clicked.  The program must end at once, with status 0,
// never waiting for the read (ctest's timeout catches a wait).
#include "Form1.h"

#include <QApplication>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

std::atomic<bool> readStarted{false};

void DropPicture(QWidget* target, const QString& path)
{
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    const QPoint at(target->width() / 2, target->height() / 2);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
}

} // namespace

int main(int argc, char** argv)
{
    return RunApplication(argc, argv, [] {
        auto form = std::make_unique<TForm1>();
        form->LeImagem = [](const std::string& path) {
            readStarted = true;
            std::this_thread::sleep_for(std::chrono::hours(1));
            return LeBandaDaImagem(path);
        };
        QWidget* window = form->Widget();
        QTimer::singleShot(0, window, [window] {
            DropPicture(window->findChild<QLineEdit*>("eBanda"), QStringLiteral("/tmp/cmc7-banda-que-demora.png"));
        });
        auto* waitForRead = new QTimer(window);
        QObject::connect(waitForRead, &QTimer::timeout, window, [window, waitForRead] {
            if (readStarted) {
                waitForRead->stop();
                window->findChild<QPushButton*>("btSair")->click();
            }
        });
        waitForRead->start(10);
        return form;
    });
}
