#pragma once
#include "localservice/business/BusinessRoutes.h"
#include "localservice/http/HttpServer.h"

#include <QString>
#include <gtest/gtest.h>
#include <memory>
#include <string>

#include "tests/support/TestBundle.h"

namespace test_support {

// What most screen tests stand on: a copy of the built bundle, the business
// server of the local service on loopback answering from that copy's
// deployment, the application's requests pointed at it and no toast left
// from an earlier test. A test's place derives from it and, in its own
// constructor, edits the bundle, reads it and starts the server:
//
//     bundle.setSoft("soft-name", ...);     // before the deployment is read
//     routeBusiness();
//     localservice::installPayRoutes(business, business, deployment, accounts);
//     EXPECT_TRUE(startBusiness(address, 8008));
class BusinessServerPlace {
public:
    // A bundle copy of this place's own, made the process's bundle and data folder.
    explicit BusinessServerPlace(std::string serverName = "business");
    // A bundle copy the process keeps for all its tests (installed by its keeper):
    // for programs whose shared database opens its file only once.
    BusinessServerPlace(TestBundle& processBundle, std::string serverName);
    ~BusinessServerPlace();
    BusinessServerPlace(const BusinessServerPlace&) = delete;
    BusinessServerPlace& operator=(const BusinessServerPlace&) = delete;

    // "http://host:port" of the business server.
    QString base() const;
    // The path of a business script, e.g. path("login.php").
    static std::string path(const char* script);

protected:
    // Reads the deployment from the bundle as it is now and gives the server
    // the business routes, which share this place's account book.
    void routeBusiness();
    // Starts the server and points the application's requests at its
    // business scripts; fails naming the address it could not take.
    ::testing::AssertionResult startBusiness(const std::string& host = "127.0.0.1", int port = 0);

private:
    std::unique_ptr<TestBundle> ownBundle_;  // before bundle, which may name it

public:
    TestBundle& bundle;
    localservice::Deployment deployment;
    std::shared_ptr<localservice::AccountBook> accounts = std::make_shared<localservice::AccountBook>();
    localservice::HttpServer business;
};

}  // namespace test_support

using test_support::BusinessServerPlace;
