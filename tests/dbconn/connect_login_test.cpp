// Login values in a connection string: the drivers' brace quoting and the
// password mask of the trace.

#include "dbconn/connect_login.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/odbc_env.h"

namespace {

TEST(ConnectLoginTest, DriversAreFoundByNameLibraryOrDataSource) {
  qjtest::UseTestOdbcConfig();
  qjtest::AddTestDsn("qj_login_pg", {{"Driver", "PostgreSQL Unicode"}, {"Servername", "127.0.0.1"}});
  using Libraries = std::vector<std::string>;
  EXPECT_EQ(qj::DriverLibrariesOf("DRIVER=SQLite3;Database=/tmp/a.db"), Libraries{"libsqlite3odbc.so"});
  EXPECT_EQ(qj::DriverLibrariesOf("driver={PostgreSQL Unicode};Server=h"), Libraries{"psqlodbcw.so"});
  EXPECT_EQ(qj::DriverLibrariesOf("DSN=qj_login_pg;UID=x"), Libraries{"psqlodbcw.so"});
  EXPECT_EQ(qj::DriverLibrariesOf("DSN=QJ_LOGIN_PG"), Libraries{"psqlodbcw.so"});
  EXPECT_EQ(qj::DriverLibrariesOf("DRIVER=/usr/lib/odbc/libsqlite3odbc.so"), Libraries{"/usr/lib/odbc/libsqlite3odbc.so"});
  // A braced value that holds another DRIVER= names no driver.
  EXPECT_EQ(qj::DriverLibrariesOf("DRIVER=SQLite3;X={;DRIVER=PostgreSQL Unicode}"), Libraries{"libsqlite3odbc.so"});
  EXPECT_EQ(qj::DriverLibrariesOf("DSN=nowhere"), Libraries{""});
  EXPECT_EQ(qj::DriverLibrariesOf("Server=h"), Libraries{});

  // Quoting only where every named driver takes it: the driver manager picks
  // DRIVER or DSN by their order.
  EXPECT_TRUE(qj::BraceQuotingOfConnection("DSN=qj_login_pg;DRIVER={PostgreSQL Unicode}").password);
  EXPECT_FALSE(qj::BraceQuotingOfConnection("DRIVER={PostgreSQL Unicode};DSN=qj_login_pg;DRIVER=SQLite3").password);
  EXPECT_FALSE(qj::BraceQuotingOfConnection("DRIVER={PostgreSQL Unicode};DSN=nowhere").password);
  EXPECT_FALSE(qj::BraceQuotingOfConnection("Server=h").password);

  EXPECT_FALSE(qj::BraceQuotingOfDriver("libsqlite3odbc.so").password);
  EXPECT_TRUE(qj::BraceQuotingOfDriver("/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so").password);
  EXPECT_FALSE(qj::BraceQuotingOfDriver("psqlodbca.so").user);
  const qj::BraceQuoting maria = qj::BraceQuotingOfDriver("/usr/lib/x86_64-linux-gnu/odbc/libmaodbc.so");
  EXPECT_TRUE(maria.user && maria.password);
  EXPECT_EQ(qj::UnsafeLoginValue(maria, "a;b}c", "p;w{d"), "");
  EXPECT_EQ(qj::UnsafeLoginValue(maria, " qjuser", "geheim"), "LOGIN");
  EXPECT_EQ(qj::UnsafeLoginValue(maria, "qjuser", "geheim "), "PASS");
  EXPECT_FALSE(qj::BraceQuotingOfDriver("").password);
}

TEST(ConnectLoginTest, ValuesThatNeedBraces) {
  for (const char* plain : {"", "scott", "p=w", "a b", "\xE4\xF6"}) EXPECT_FALSE(qj::NeedsBraceQuoting(plain)) << plain;
  for (const char* braced : {"a;b", "{x", "x}", " lead", "trail "}) EXPECT_TRUE(qj::NeedsBraceQuoting(braced)) << braced;
  const qj::BraceQuoting passwordOnly{false, true};
  EXPECT_EQ(qj::UnsafeLoginValue(passwordOnly, "u", "p;w"), "");
  EXPECT_EQ(qj::UnsafeLoginValue(passwordOnly, "u;", "p"), "LOGIN");
  EXPECT_EQ(qj::UnsafeLoginValue({}, "u", "p}"), "PASS");
}

TEST(ConnectLoginTest, EveryPasswordAttributeIsMasked) {
  EXPECT_EQ(qj::MaskedConnectionString("DRIVER=x;PWD=a;Database=d;password={b;c}}d};Pwd =e"),
            "DRIVER=x;PWD=********;Database=d;password=********;Pwd =********");
  // Empty values stay empty; keys that only contain the word stay as they are; no attribute, no change.
  EXPECT_EQ(qj::MaskedConnectionString("PWD=;OLDPWD=x;PWDX=y"), "PWD=;OLDPWD=x;PWDX=y");
  EXPECT_EQ(qj::MaskedConnectionString("VXDSN"), "VXDSN");
  EXPECT_EQ(qj::MaskedConnectionString("PWD={unterminated;UID=x"), "PWD=********");
}

// A PostgreSQL URI carries its password in the user part or as a parameter;
// the host's port and every other parameter stay readable.
TEST(ConnectLoginTest, PasswordsOfPostgresUrisAreMasked) {
  EXPECT_EQ(qj::MaskedConnectionString("postgresql://qj:geheim@db.example:5432/dnl"),
            "postgresql://qj:********@db.example:5432/dnl");
  EXPECT_EQ(qj::MaskedConnectionString("postgres://qj@[::1]:5432/dnl?sslmode=require&password=x%26y&user=qj"),
            "postgres://qj@[::1]:5432/dnl?sslmode=require&password=********&user=qj");
  EXPECT_EQ(qj::MaskedConnectionString("postgresql://host:5432/dnl?password=a#frag"),
            "postgresql://host:5432/dnl?password=********#frag");
  EXPECT_EQ(qj::MaskedConnectionString("postgresql://qj:@host/dnl?options=-c%20x%3Dy&password="),
            "postgresql://qj:@host/dnl?options=-c%20x%3Dy&password=");
  EXPECT_EQ(qj::MaskedConnectionString("postgresql://host/dnl?oldpassword=x"), "postgresql://host/dnl?oldpassword=x");
}

}  // namespace
