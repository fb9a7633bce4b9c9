/*
 * Runs RegistryMgr against a real settings file in a temporary folder. Values are planted or read
 * back through the os calls where the manager itself cannot produce the type or would hide the
 * stored bytes, and the rest goes through the manager's own setters.
 */
#include "app/util/registry.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "os/files.h"

namespace {

// Gives each test its own folder and settings file, so no value carries over from one test to
// another.
class Registry : public testing::Test {
 protected:
  void SetUp() override {
    // An array and not a pointer to a literal, since mkdtemp writes the final name over the X
    // characters.
    char tmpl[] = "/tmp/fm-registry-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    os::setsettingspath(dir_ + "/settings.reg");
  }
  void TearDown() override {
    os::setsettingspath("");
    std::filesystem::remove_all(dir_);
  }
  // Writes a raw value under the Network subkey, bypassing the manager.
  void Raw(const char* name, uint32_t type, const void* data, size_t n) {
    os::SettingsKey k = 0;
    ASSERT_EQ(os::settingsopen("SOFTWARE\\Tarrowind\\Fairmoor Links\\Network", true, &k), 0u);
    ASSERT_EQ(os::settingsset(k, name, type, data, n), 0u);
    os::settingsclose(k);
  }
  // The length includes the terminating zero, as it does in RegistryMgr::SetString.
  void RawString(const char* name, const char* text) { Raw(name, os::SETTING_STRING, text, std::strlen(text) + 1); }
  std::string dir_;
};

}  // namespace

TEST_F(Registry, QueryStringNeedsRoomForTheTerminator) {
  RawString("netName", "0123456789");
  RegistryMgr reg("Network", 1);
  ASSERT_TRUE(reg.IsOpen());
  // Ten characters and the zero fit exactly; with a size of 10 the call has to fail.
  char buf[11];
  std::memset(buf, 'x', sizeof buf);
  EXPECT_TRUE(reg.QueryString("netName", buf, 11));
  EXPECT_STREQ(buf, "0123456789");
  std::memset(buf, 'x', sizeof buf);
  EXPECT_FALSE(reg.QueryString("netName", buf, 10));
  for (int i = 0; i < 10; ++i) EXPECT_EQ(uint8_t(buf[i]), 0xCC) << i;
  // Only the size passed in is filled with 0xCC, so the byte after it keeps its old value.
  EXPECT_EQ(buf[10], 'x');
  // A missing value leaves the buffer untouched.
  EXPECT_FALSE(reg.QueryString("voicePath", buf, 11));
  EXPECT_EQ(buf[10], 'x');
  // Still the fill of the failed call above, not a new one.
  EXPECT_EQ(uint8_t(buf[0]), 0xCC);
}

TEST_F(Registry, QueryStringFormatsNumbers) {
  RegistryMgr reg("Network", 1);
  ASSERT_TRUE(reg.SetDword("Protocol", uint32_t(-42)));
  // "-42" takes three characters and the zero, so 4 is the smallest size that works.
  char buf[4];
  EXPECT_TRUE(reg.QueryString("Protocol", buf, 4));
  EXPECT_STREQ(buf, "-42");
  EXPECT_FALSE(reg.QueryString("Protocol", buf, 3));
  EXPECT_EQ(uint8_t(buf[0]), 0xCC);
}

TEST_F(Registry, QueryDwordConversions) {
  struct Case { const char* text; uint32_t value; };
  const Case cases[] = {{"  -42ab", uint32_t(-42)}, {"+17", 17}, {"\t 9x9", 9}, {"abc", 0}, {"", 0}, {"-", 0},
                        {"2147483647", 2147483647u}};
  for (const Case& c : cases) {
    RawString("PingCount", c.text);
    RegistryMgr reg("Network", 1);
    // A start value that no case expects shows that the zeros for "abc", "" and "-" were really
    // stored; text without digits counts as a successful read of 0.
    uint32_t v = 12345;
    EXPECT_TRUE(reg.QueryDword("PingCount", &v)) << c.text;
    EXPECT_EQ(v, c.value) << '"' << c.text << '"';
  }
  const uint8_t two[] = {0x34, 0x12};
  Raw("Blob", os::SETTING_BYTES, two, 2);
  const uint8_t six[] = {1, 2, 3, 4, 5, 6};
  Raw("Long", os::SETTING_BYTES, six, 6);
  RegistryMgr reg("Network", 1);
  // All bits start set, so the result 0x1234 proves that the two bytes missing from the value are
  // cleared and not left over.
  uint32_t v = 0xFFFFFFFF;
  EXPECT_TRUE(reg.QueryDword("Blob", &v));
  EXPECT_EQ(v, 0x1234u);
  EXPECT_TRUE(reg.QueryDword("Long", &v));
  // The lowest byte comes first, and the fifth and sixth bytes are ignored.
  EXPECT_EQ(v, 0x04030201u);
  ASSERT_TRUE(reg.SetDword("DoHelp", 1));
  EXPECT_TRUE(reg.QueryDword("DoHelp", &v));
  EXPECT_EQ(v, 1u);
  EXPECT_FALSE(reg.QueryDword("PingInterval", &v));
}

TEST_F(Registry, UnsupportedTypeAndOversizedValueFail) {
  Raw("Expand", os::SETTING_EXPAND_STRING, "%X%", 4);
  // With its zero this makes 601 bytes, over the limit of 512.
  std::string big(600, 'a');
  RawString("Big", big.c_str());
  RegistryMgr reg("Network", 1);
  uint32_t v = 7;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(reg.QueryDword("Expand", &v));
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Registry Type Not Supported!"), std::string::npos);
  // A failed read leaves the caller's value alone, so a default set beforehand survives.
  EXPECT_EQ(v, 7u);
  // Large enough for all 601 bytes, so the refusal of "Big" below comes from the size limit and
  // not from a lack of room.
  char buf[700];
  testing::internal::CaptureStderr();
  EXPECT_FALSE(reg.QueryString("Expand", buf, sizeof buf));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Registry Type Not Supported!"), std::string::npos);
  EXPECT_FALSE(reg.QueryString("Big", buf, sizeof buf));
  EXPECT_FALSE(reg.QueryDword("Big", &v));
}

TEST_F(Registry, StringsAreWrittenWithTheirTerminator) {
  {
    // The inner scope closes the manager's key before the value is read back through a key of its
    // own.
    RegistryMgr reg("Network", 1);
    ASSERT_TRUE(reg.SetString("netName", "Ann"));
  }
  os::SettingsKey k = 0;
  ASSERT_EQ(os::settingsopen("SOFTWARE\\Tarrowind\\Fairmoor Links\\Network", false, &k), 0u);
  uint32_t type = 0;
  std::vector<uint8_t> data;
  ASSERT_EQ(os::settingsquery(k, "netName", &type, &data), 0u);
  os::settingsclose(k);
  EXPECT_EQ(type, os::SETTING_STRING);
  EXPECT_EQ(data, (std::vector<uint8_t>{'A', 'n', 'n', 0}));
  // An empty subkey is the product key itself.
  RegistryMgr product("", 1);
  ASSERT_TRUE(product.SetString("LogPath", "/x"));
  // Null and "" lead to the same key, so this manager finds what the other one wrote.
  RegistryMgr nul(nullptr, 1);
  char buf[8];
  EXPECT_TRUE(nul.QueryString("LogPath", buf, sizeof buf));
  EXPECT_STREQ(buf, "/x");
}

TEST_F(Registry, ManagerWhoseKeyFailedStillAnswers) {
  // The folder does not exist, so the store cannot be created there and the manager's key stays 0.
  // Queries then return before they touch the output, while a write still reaches the store call
  // and reports its error 6.
  os::setsettingspath(dir_ + "/missing/folder/settings.reg");
  RegistryMgr reg("Modem", 1);
  EXPECT_FALSE(reg.IsOpen());
  char buf[8] = "keep";
  uint32_t v = 5;
  EXPECT_FALSE(reg.QueryString("LineDevice", buf, sizeof buf));
  EXPECT_STREQ(buf, "keep");
  EXPECT_FALSE(reg.QueryDword("LineDevice", &v));
  testing::internal::CaptureStderr();
  EXPECT_FALSE(reg.SetDword("LineDevice", 2));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Error Writing Registry Value: 6"), std::string::npos);
}
