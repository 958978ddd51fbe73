#pragma once

#include "vcl/Form.h"

#include <QFile>
#include <QString>
#include <memory>
#include <string>
#include <string_view>

class QApplication;

namespace vcl {

class TTouchInput;

// Why the program cannot show its window in this session, found before any window is built.
enum class TStartupProblem {
    None,
    // Neither an X server nor a Wayland compositor answers (DISPLAY, WAYLAND_DISPLAY).
    NoDisplay,
    // Only Wayland answers and Qt's Wayland platform is not installed.
    NoWaylandPlatform,
    // The display has 8 bits or fewer per pixel: Qt 6 cannot paint on it at all.
    TooFewColours,
    // The X server answers, but has no screen of the number DISPLAY names (":0.1").
    NoSuchScreen,
    // None of the platforms the user named (QT_QPA_PLATFORM, -platform) is installed.
    UnknownPlatform,
};

// The program's application object: start-up, the event loop and the main window's life.
class TApplication {
public:
    // The platform's start-up; `argc` must outlive the object. `readyVariable` names the
    // environment variable through which an instance learns where to say that it is ready (see
    // WinExec): the same for every instance of one program, and no other program's.
    //
    // Unless the user chose a platform (QT_QPA_PLATFORM, -platform), X11 is taken wherever an X
    // server answers, also in a Wayland session through XWayland, since only there can a window
    // place itself, stay on top and hold the pointer; Wayland is taken where no X server answers.
    // The choice is left in QT_QPA_PLATFORM, so that every instance started from this one makes
    // the same. Where no display can be used, nothing is started: see StartupProblem.
    TApplication(int& argc, char** argv, std::string_view readyVariable);
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // Why the window cannot be shown here; then nothing else may be called but the destructor.
    TStartupProblem StartupProblem() const { return m_startupProblem; }
    // Whether QT_SCALE_FACTOR was set to something other than a positive number (Qt would crash
    // or show nothing) and has been taken out of the environment.
    bool IgnoredScaleFactor() const { return m_ignoredScaleFactor; }
    // Whether Run ended because another program destroyed the main window.
    bool WindowLost() const { return m_windowLost; }

    // Fixes the look every start has: one style, one palette, the sans-serif face.
    void Initialize();

    // Builds the window, stores it in `ref` before its creation handler runs, then fires it.
    // Returns false, having reported why on stderr, when the window could not be built.
    template <class T> bool CreateForm(T*& ref)
    {
        auto form = std::make_unique<T>();
        if (!form->CreateError().empty()) {
            ReportStartupFailure(form->CreateError());
            return false;
        }
        ref = form.get();
        m_mainForm = std::move(form);
        m_mainForm->DoCreate();
        return true;
    }

    // Shows the main window and processes events until it is closed or termination is
    // requested. Returns the exit code.
    int Run();
    // Ends the event loop once control returns to it.
    void Terminate();
    bool Terminated() const { return m_terminated; }
    void BringToFront();

    // Full path of the running program file, as the file system spells it (its bytes, whatever
    // their encoding).
    std::string ExeName() const { return m_exeName; }
    void SetExeName(const QString& path) { m_exeName = QFile::encodeName(path).toStdString(); }
    const std::string& ReadyVariable() const { return m_readyVariable; }

    TForm* MainForm() const { return m_mainForm.get(); }

private:
    static void ReportStartupFailure(std::string_view message);

    std::unique_ptr<QApplication> m_app;
    std::unique_ptr<TTouchInput> m_touch; // goes before the application object
    std::unique_ptr<TForm> m_mainForm;
    std::string m_exeName;
    std::string m_readyVariable;
    bool m_terminated = false;
    bool m_ignoredScaleFactor = false;
    bool m_windowLost = false;
    TStartupProblem m_startupProblem = TStartupProblem::None;
};

// The one application object, set while it exists.
extern TApplication* Application;

} // namespace vcl
