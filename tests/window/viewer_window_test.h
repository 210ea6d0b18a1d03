#pragma once

#include <gtest/gtest.h>

#include <utility>

#include "velmo_session.h"
#include "xvfb_server.h"

namespace velmo::testing {

// Tests of the real program: one private X server, X client and frame
// matcher per test suite, and a fresh velmo for each test.
class ViewerWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new XvfbServer();
    x_ = new XClient(server_->Display());
    matcher_ = new FrameMatcher();
  }
  static void TearDownTestSuite() {
    delete matcher_;
    delete x_;
    delete server_;
  }

  VelmoSession Start(VelmoSession::Options options = {}) {
    return VelmoSession(server_->Display(), *x_, *matcher_, std::move(options));
  }

  inline static XvfbServer* server_ = nullptr;
  inline static XClient* x_ = nullptr;
  inline static FrameMatcher* matcher_ = nullptr;
};

}  // namespace velmo::testing
