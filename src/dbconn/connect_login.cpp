#include "dbconn/connect_login.h"

#ifdef _WIN32
#include <windows.h>  // the ODBC headers build on its types
#endif
#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <vector>

#include "dbconn/engine.h"
#include "dbconn/odbc_handles.h"
#include "platform/text_util.h"

namespace qj {

namespace {

// One "key=value" of a connection string, by its positions in the string.
// A value in braces (blanks before them allowed) runs to the "}" that is not doubled.
struct Attribute {
  std::string_view key;
  size_t valueStart;
  size_t valueEnd;
};

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

std::vector<Attribute> Attributes(std::string_view text) {
  std::vector<Attribute> attributes;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t equals = text.find('=', pos);
    const size_t semicolon = text.find(';', pos);
    if (equals == std::string_view::npos) break;
    if (semicolon < equals) {
      pos = semicolon + 1;
      continue;
    }
    Attribute a{TrimBlanks(text.substr(pos, equals - pos)), equals + 1, 0};
    size_t end = a.valueStart;
    while (end < text.size() && text[end] == ' ') ++end;
    if (end < text.size() && text[end] == '{') {
      for (++end; end < text.size(); ++end) {
        if (text[end] != '}') continue;
        if (end + 1 < text.size() && text[end + 1] == '}') {
          ++end;
          continue;
        }
        ++end;
        break;
      }
    }
    end = std::min(text.find(';', end), text.size());
    a.valueEnd = end;
    attributes.push_back(a);
    pos = end + 1;
  }
  return attributes;
}

bool SameKey(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  }
  return true;
}

// A value without its braces, doubled "}" made single.
std::string PlainValue(std::string_view value) {
  value = TrimBlanks(value);
  if (value.size() < 2 || value.front() != '{' || value.back() != '}') return std::string(value);
  std::string plain;
  for (size_t i = 1; i + 1 < value.size(); ++i) {
    plain.push_back(value[i]);
    if (value[i] == '}' && value[i + 1] == '}') ++i;
  }
  return plain;
}

// Every value of the attribute, without braces.
std::vector<std::string> Values(std::string_view text, std::string_view name) {
  std::vector<std::string> found;
  for (const Attribute& a : Attributes(text)) {
    if (SameKey(a.key, name)) found.push_back(PlainValue(text.substr(a.valueStart, a.valueEnd - a.valueStart)));
  }
  return found;
}

std::string Text(const SQLCHAR* bytes) { return reinterpret_cast<const char*>(bytes); }

// The "Driver=" attribute of an installed driver, from the list that the
// driver manager enumerates.
std::string LibraryOfInstalledDriver(SQLHENV env, const std::string& driverName) {
  SQLCHAR name[256];
  SQLCHAR attributes[2048];
  SQLSMALLINT nameLength = 0, attributesLength = 0;
  SQLUSMALLINT direction = SQL_FETCH_FIRST;
  while (SQL_SUCCEEDED(SQLDrivers(env, direction, name, sizeof name, &nameLength, attributes, sizeof attributes,
                                  &attributesLength))) {
    direction = SQL_FETCH_NEXT;
    if (Text(name) != driverName) continue;
    // "key=value" entries, each ended by NUL, the list by a second NUL.
    const char* entry = reinterpret_cast<const char*>(attributes);
    const char* end = entry + std::min<size_t>(sizeof attributes, static_cast<size_t>(attributesLength));
    while (entry < end && *entry != '\0') {
      const std::string_view line(entry);
      if (SameKey(line.substr(0, line.find('=')), "DRIVER")) return std::string(line.substr(line.find('=') + 1));
      entry += line.size() + 1;
    }
  }
  return {};
}

// The driver a data source names, from the data sources the driver manager knows.
std::string DriverOfDataSource(SQLHENV env, const std::string& dataSource) {
  SQLCHAR name[SQL_MAX_DSN_LENGTH + 1];
  SQLCHAR driver[512];
  SQLSMALLINT nameLength = 0, driverLength = 0;
  SQLUSMALLINT direction = SQL_FETCH_FIRST;
  while (SQL_SUCCEEDED(
      SQLDataSources(env, direction, name, sizeof name, &nameLength, driver, sizeof driver, &driverLength))) {
    direction = SQL_FETCH_NEXT;
    if (SameKey(Text(name), dataSource)) return Text(driver);
  }
  return {};
}

}  // namespace

bool NeedsBraceQuoting(std::string_view value) {
  if (value.empty()) return false;
  if (value.front() == ' ' || value.back() == ' ') return true;
  return value.find_first_of(";{}") != std::string_view::npos;
}

BraceQuoting BraceQuotingOfDriver(std::string_view driverLibrary) {
  const size_t slash = driverLibrary.rfind('/');
  const std::string_view file = slash == std::string_view::npos ? driverLibrary : driverLibrary.substr(slash + 1);
  // psqlODBC removes the braces of a password, but keeps those of a user
  // name in the name. MariaDB Connector/ODBC takes both in braces but drops
  // the blanks at their ends. The SQLite ODBC driver ends every value at the
  // next ";".
  struct Known {
    std::string_view fileNamePart;
    BraceQuoting quoting;
  };
  static constexpr Known kKnown[] = {
      {"psqlodbc", {false, true}},
      {"libmaodbc", {true, true, false}},
      {"sqlite", {false, false}},
  };
  for (const Known& known : kKnown) {
    if (file.find(known.fileNamePart) != std::string_view::npos) return known.quoting;
  }
  return {};
}

std::vector<std::string> DriverLibrariesOf(std::string_view connectionString) {
  const std::vector<std::string> drivers = Values(connectionString, "DRIVER");
  const std::vector<std::string> dataSources = Values(connectionString, "DSN");
  std::vector<std::string> libraries;
  if (drivers.empty() && dataSources.empty()) return libraries;
  OdbcHandle env(SQL_HANDLE_ENV, SQL_NULL_HANDLE);
  SQLSetEnvAttr(env.get(), SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  auto add = [&](const std::string& driver) {
    const std::string library = driver.empty() ? std::string() : LibraryOfInstalledDriver(env.get(), driver);
    libraries.push_back(library.empty() ? driver : library);
  };
  for (const std::string& driver : drivers) add(driver);
  for (const std::string& dataSource : dataSources) add(DriverOfDataSource(env.get(), dataSource));
  return libraries;
}

BraceQuoting BraceQuotingOfConnection(std::string_view connectionString) {
  const std::vector<std::string> libraries = DriverLibrariesOf(connectionString);
  if (libraries.empty()) return {};
  BraceQuoting shared{true, true, true};
  for (const std::string& library : libraries) {
    const BraceQuoting quoting = BraceQuotingOfDriver(library);
    shared.user = shared.user && quoting.user;
    shared.password = shared.password && quoting.password;
    shared.edgeBlanks = shared.edgeBlanks && quoting.edgeBlanks;
  }
  return shared;
}

std::string UnsafeLoginValue(const BraceQuoting& quoting, std::string_view user, std::string_view password) {
  auto unsafe = [&quoting](bool braces, std::string_view value) {
    if (!NeedsBraceQuoting(value)) return false;
    if (!braces) return true;
    return !quoting.edgeBlanks && (value.front() == ' ' || value.back() == ' ');
  };
  if (unsafe(quoting.user, user)) return "LOGIN";
  if (unsafe(quoting.password, password)) return "PASS";
  return {};
}

namespace {

constexpr std::string_view kMask = "********";

// A PostgreSQL URI with the password of its user part
// (postgresql://user:secret@host) and of a password= parameter masked.
std::string MaskedUri(std::string_view uri) {
  std::string masked(uri);
  const size_t authority = masked.find("://") + 3;
  const size_t authorityEnd = std::min(masked.find_first_of("/?#", authority), masked.size());
  const size_t at = masked.rfind('@', authorityEnd);
  if (at != std::string::npos && at >= authority) {
    const size_t colon = masked.find(':', authority);
    if (colon < at && colon + 1 < at) masked.replace(colon + 1, at - colon - 1, kMask);
  }
  for (size_t query = masked.find('?'); query != std::string::npos; query = masked.find('&', query + 1)) {
    const size_t start = query + 1;
    if (masked.compare(start, 9, "password=") != 0) continue;
    const size_t value = start + 9;
    const size_t end = std::min(masked.find_first_of("&#", value), masked.size());
    if (end > value) masked.replace(value, end - value, kMask);
  }
  return masked;
}

}  // namespace

std::string MaskedConnectionString(std::string_view connectionString) {
  if (EngineKindOf(connectionString) == EngineKind::Postgres) return MaskedUri(connectionString);
  std::string masked;
  size_t copied = 0;
  for (const Attribute& a : Attributes(connectionString)) {
    if (!SameKey(a.key, "PWD") && !SameKey(a.key, "PASSWORD")) continue;
    if (a.valueEnd == a.valueStart) continue;
    masked.append(connectionString.substr(copied, a.valueStart - copied));
    masked += "********";
    copied = a.valueEnd;
  }
  masked.append(connectionString.substr(copied));
  return masked;
}

}  // namespace qj
