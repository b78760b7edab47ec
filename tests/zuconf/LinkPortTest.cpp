// Why the link did not open, as zuconf tells it: the settings judged by the link's own reader,
// so that zuconf blames ZUCOMM_PORT or ZUCOMM_BIND exactly when the real link refuses it, in
// the words zuconf has always used.
#include <gtest/gtest.h>

#include <asio.hpp>
#include <string>

#include "link/ListenSettings.h"
#include "link/ZuCommLink.h"
#include "tests/support/Environment.h"
#include "zuconf/LinkPort.h"

namespace zu::conf {
namespace {

class LinkPortTest : public ::testing::Test {
protected:
    void TearDown() override {
        zu::test::unsetEnv("ZUCOMM_PORT");
        zu::test::unsetEnv("ZUCOMM_BIND");
    }

    static void set(const char* port, const char* bind) {
        zu::test::setEnv("ZUCOMM_PORT", port);
        zu::test::setEnv("ZUCOMM_BIND", bind);
    }

    // Whether the real link opens on the settings as they are now.
    static bool linkOpens() {
        ZuCommLink link;
        const bool opened = link.ConfigZu(0, 0) != 0;
        if (opened) link.ZuClose();
        return opened;
    }

    static bool blamesASetting(const std::string& why) {
        return why.starts_with("ZUCOMM_PORT=") || why.starts_with("ZUCOMM_BIND=");
    }
};

TEST_F(LinkPortTest, AnUnusableSettingIsNamedAsBefore) {
    struct Case {
        const char* port;
        const char* bind;
        std::string why;
    };
    const std::string notAPort = "\" não é uma porta (0 a 65535).";
    const std::string notAnAddress = "\" não é um endereço IPv4.";
    const Case cases[] = {
        {"99999", "127.0.0.1", "ZUCOMM_PORT=\"99999" + notAPort},
        {"65536", "127.0.0.1", "ZUCOMM_PORT=\"65536" + notAPort},
        {" 5001", "127.0.0.1", "ZUCOMM_PORT=\" 5001" + notAPort},
        {"5001 ", "127.0.0.1", "ZUCOMM_PORT=\"5001 " + notAPort},
        {"+5001", "127.0.0.1", "ZUCOMM_PORT=\"+5001" + notAPort},
        {"-1", "127.0.0.1", "ZUCOMM_PORT=\"-1" + notAPort},
        {"0x1389", "127.0.0.1", "ZUCOMM_PORT=\"0x1389" + notAPort},
        {"5001", "127.0.0.256", "ZUCOMM_BIND=\"127.0.0.256" + notAnAddress},
        {"5001", "localhost", "ZUCOMM_BIND=\"localhost" + notAnAddress},
        {"5001", "::1", "ZUCOMM_BIND=\"::1" + notAnAddress},
        // Both unusable: the port is named, as the link reads it first.
        {"99999", "localhost", "ZUCOMM_PORT=\"99999" + notAPort},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.port) + " / " + c.bind);
        set(c.port, c.bind);
        EXPECT_FALSE(linkOpens());
        EXPECT_EQ(whyLinkDidNotOpen(), c.why);
    }
}

// Texts whose fate is the link's to decide (leading zeros, an address the system's parser may
// or may not take): zuconf blames the setting exactly when the link's reader refuses it, and
// the link then does not open. An address the system's parser takes may still not be this
// computer's (Windows reads "0127.0.0.1" as 87.0.0.1): the link does not open, and zuconf names
// the address as written instead of blaming the setting.
TEST_F(LinkPortTest, BlamesASettingExactlyWhenTheLinkRefusesIt) {
    const char* const cases[][2] = {
        {"0", "127.0.0.1"},  {"00000", "127.0.0.1"}, {"0", "127.000.000.001"},
        {"0", "127.0.0.01"}, {"0", "127.1"},         {"0", " 127.0.0.1"},
        {"0", "127.0.0.1 "}, {"000", "0127.0.0.1"},  {"0", "0x7f.0.0.1"},
    };
    for (const auto& [port, bind] : cases) {
        SCOPED_TRACE(std::string(port) + " / " + bind);
        set(port, bind);
        const bool opens = linkOpens();
        const ListenSettings read = linkListenSettings();
        const bool readable = read.port && read.bind;
        const std::string why = whyLinkDidNotOpen();
        EXPECT_EQ(blamesASetting(why), !readable) << why;
        if (!readable) {
            EXPECT_FALSE(opens);
        } else if (!opens) {
            EXPECT_NE(why.find(bind), std::string::npos) << why;
        }
    }
    // Leading zeros are still a number: the link listens on a port the system picks.
    set("00000", "127.0.0.1");
    EXPECT_TRUE(linkOpens());
    EXPECT_EQ(linkListenSettings().port, 0);
}

TEST_F(LinkPortTest, ATakenPortIsNamedWithTheAddressAsWritten) {
    asio::io_context io;
    asio::ip::tcp::acceptor holder(io);
    const asio::ip::tcp::endpoint loopback(asio::ip::make_address_v4("127.0.0.1"), 0);
    holder.open(loopback.protocol());
    holder.bind(loopback);
    holder.listen();
    const std::string port = std::to_string(holder.local_endpoint().port());

    set(port.c_str(), "127.0.0.1");
    EXPECT_FALSE(linkOpens());
    EXPECT_EQ(whyLinkDidNotOpen(),
              "a porta 127.0.0.1:" + port +
                  " já está em uso, talvez por um ZuProgramas com o sistema iniciado; feche-o ou "
                  "use outra porta (ZUCOMM_PORT).");
}

}  // namespace
}  // namespace zu::conf
