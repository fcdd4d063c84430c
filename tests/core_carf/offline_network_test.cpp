// Processes that read descriptions bind Xerces-C to the refusing network stand-in: the real network
// stack is never loaded, and a DTD that a parser is told to fetch is reported as unreachable, without
// a connection and without a crash.
#include <dlfcn.h>
#include <link.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include "core/caraf/caraf_document.h"

namespace {

std::vector<std::string> LoadedObjects()
{
    std::vector<std::string> names;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
            static_cast<std::vector<std::string>*>(out)->emplace_back(info->dlpi_name ? info->dlpi_name : "");
            return 0;
        },
        &names);
    return names;
}

class OfflineNetwork : public testing::Test {
protected:
    void SetUp() override
    {
#ifndef ORVELLA_OFFLINE_NET
        GTEST_SKIP() << "this Xerces-C build keeps its own network library";
#endif
        caraf::EnsureXercesStarted();
    }
};

TEST_F(OfflineNetwork, NoNetworkOrTlsLibraryIsLoaded)
{
    caraf::Document document;
    const std::string text = "<?xml version=\"1.0\"?><CARAF><TITLE/></CARAF>";
    ASSERT_EQ(document.Parse(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
              caraf::ParseResult::kOk);
    for (const std::string& name : LoadedObjects()) {
        for (const char* stack : {"libgnutls", "libssh", "krb5", "ldap", "nghttp", "libcrypto"})
            EXPECT_EQ(name.find(stack), std::string::npos) << name;
    }
}

TEST_F(OfflineNetwork, TheBoundLibraryHasNoTransferEngine)
{
    // The real library reports its version; the stand-in defines only what Xerces-C imports.
    void* bound = dlopen("libcurl-gnutls.so.4", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(bound, nullptr);
    EXPECT_EQ(dlsym(bound, "curl_version"), nullptr);
    dlclose(bound);
}

TEST_F(OfflineNetwork, AParserToldToFetchADtdGetsNothing)
{
    namespace xc = xercesc;
    const std::string text =
        "<?xml version=\"1.0\"?><!DOCTYPE CARAF SYSTEM \"http://127.0.0.1:9/caraf.dtd\"><CARAF/>";
    xc::XercesDOMParser parser;
    parser.setLoadExternalDTD(true);
    xc::HandlerBase errors;
    parser.setErrorHandler(&errors);
    xc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(text.data()), text.size(), "offline");
    bool refused = false;
    try {
        parser.parse(source);
        refused = parser.getErrorCount() != 0;
    } catch (...) {
        refused = true;
    }
    EXPECT_TRUE(refused);
}

}  // namespace
