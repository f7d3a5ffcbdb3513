#include "device/app/Romwright.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "device/app/RomwrightConfirm.h"
#include "device/app/RomwrightExec.h"
#include "device/app/UpdateSequence.h"

Romwright* romwrightInstance = nullptr;

// The other screens are top-level windows that live as long as the process.
Romwright::Romwright(QWidget* parent, const char* name, Qt::WindowFlags fl) : RomwrightBase(parent, name, fl) {
    romwrightInstance = this;
    confirmScreen = new RomwrightConfirm(parent, name, fl);
    execScreen = new RomwrightExec(parent, name, fl);

    connect(pbNo, &QPushButton::clicked, this, &Romwright::cancel);
    connect(pbYes, &QPushButton::clicked, this, &Romwright::confirm);
}

Romwright::~Romwright() = default;

void Romwright::cancel() { close(); }

void Romwright::confirm() {
    confirmScreen->showMaximized();
    hide();
}

void Romwright::showexec() {
    execScreen->showMaximized();
    hide();
    // From the event loop, so the progress screen is up before the work blocks it.
    QTimer::singleShot(1, this, &Romwright::execupdate);
}

void Romwright::closeall() {
    execScreen->hide();
    confirmScreen->hide();
    romwrightInstance->hide();
    close();
}

void Romwright::execupdate() {
    const char* failure = runUpdateSequence();
    // The firmware has taken over, or a host without the hand-off window was
    // sent no flash command; either way the screens stay as they are.
    if (!failure)
        return;
    // The messages are the firmware tools' own and are not translated.
    QMessageBox::critical(this, QStringLiteral("Error"), QString::fromLatin1(failure));
    closeall();
}
