#pragma once

#include "Printing.h"

#include "FakeEngine.h"
#include "FakeViews.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

// Shuts the player down as the close does and destroys its main window, leaving the
// application ready for the next test.
void endPlayer();

struct ErrorBoxCall {
    QString text;
    QString caption;
};

// The controller alone, with fake engines, fake windows, a recorded error box and a
// temporary folder of empty clips; no window is shown.
class ControllerFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Makes the global controller; the player fixture starts the whole program instead.
    virtual void startPlayer();
    virtual void endPlayerNow();

    // Creates empty files in the temporary folder; returns the full path of the first.
    QString makeFiles(const QStringList& names);
    QString pathOf(const QString& name) const;
    // The engine the controller holds now (null when none).
    FakeEngine* engine() const;
    // Runs queued events.
    void processEvents();

    QTemporaryDir dir;
    std::shared_ptr<FakeEngine::Log> log = std::make_shared<FakeEngine::Log>();
    std::vector<ErrorBoxCall> errorBoxes;
    QSet<QString> failPaths; // paths every new engine fails to open
    int enginesMade = 0;
    bool initializeResult = true;
    int engineKind = 1;
    FakeVideoView video;
    FakeControlsView controls;
};

// The player started for real (main window, controller, video window, timer) with fake
// engines.
class PlayerFixture : public ControllerFixture {
protected:
    void startPlayer() override;
    void endPlayerNow() override;
};
