#pragma once

#include "Unit1.h"
#include "vcl/Application.h"

#include <QObject>
#include <QtTest>

// The window under test, built as the program builds it: each test class derives from this and
// calls OpenWindow() from its init(), so every test function starts with a fresh, exposed window.
class WindowFixture : public QObject {
protected:
    TForm1* form = nullptr;

    void OpenWindow()
    {
        QVERIFY(vcl::Application->CreateForm(Form1));
        form = Form1;
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form));
    }

    // Strip `number`, 1 … 28.
    vcl::TPanel* strip(int number) const
    {
        return form->Strips.at(static_cast<std::size_t>(number - 1));
    }
};
