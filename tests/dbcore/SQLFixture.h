#pragma once
// A fresh test database whose connection is the library's current connection, with the
// application's error collection; the window system in test mode, so a box shown unscripted fails.

#include "dbcore/sqlaccess/SQLHelpers.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "platform/base/crt/Locale.h"
#include "platform/win/test/TestDriver.h"
#include "tests/support/mysql/TestConnection.h"

#include <gtest/gtest.h>

class SQLFixture : public TestConnection {
protected:
    void SetUp() override {
        platform::test::BeginTest(&Fail);
        TestConnection::SetUp();
        CxSQL::SetAppConnection(&SQL());
        app.ClearErrors();
    }
    void TearDown() override {
        CxSQL::SetAppConnection(nullptr);
        TestConnection::TearDown();
        platform::test::EndTest();
        platform::ResetCrtLocale();
    }
    static void Fail(const char* message) { ADD_FAILURE() << "window system: " << message; }
    std::string Errors() { return app.GetErrorMessage(TRUE).ToUtf8(); }
    // The first column of the first row of a statement, as UTF-8 ("NULL" for NULL).
    std::string Value(const CString& statement) {
        const auto rows = Run(statement);
        if (rows.empty() || rows[0].empty())
            return "<none>";
        return rows[0][0].value_or("NULL");
    }

    CPelmarApp app;
};
