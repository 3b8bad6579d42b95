// The main window of sarvek_tv: starts the engine with its view when the window exists, lets
// the engine see every window event first, and ends the engine when the window goes. On a
// television it fills the screen.
#pragma once

#include "EngineEmbedding.h"
#include "Win32Window.h"

#include <memory>

class HostWindow : public Win32Window {
public:
    explicit HostWindow(EngineProject project);
    ~HostWindow() override;

    ViewController *viewController() const { return m_controller.get(); }
    // SARVEK_FORM_FACTOR names the television: the window then fills the screen.
    static bool televisionFormFactor();

protected:
    bool handleMessage(QEvent *event) override;
    bool onWindowCreated() override;
    void onWindowDestroying() override;

private:
    EngineProject m_project;
    std::unique_ptr<ViewController> m_controller;
};
