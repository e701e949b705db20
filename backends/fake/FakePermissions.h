/*
 * Answers permission queries from values the test sets and counts each kind of call separately.
 * Prompting or requesting changes none of those values, so later checks answer as before.
 */
#pragma once

#include "platform/Permissions.h"

namespace tarvolen::fake {

class FakePermissions final : public Permissions {
 public:
  bool isAccessibilityTrusted() override {
    ++accessibilityChecks;
    return accessibility;
  }
  bool promptForAccessibilityTrust() override {
    ++accessibilityPrompts;
    return accessibility;
  }
  bool preflightScreenCapture() override {
    ++screenCaptureChecks;
    return screenCapture;
  }
  bool requestScreenCapture() override {
    ++screenCaptureRequests;
    return screenCaptureRequestAnswer;
  }

  std::vector<ClosedApplication> closedApplications() override {
    ++closedApplicationChecks;
    return closed;
  }

  std::vector<ClosedApplication> closed;
  int closedApplicationChecks = 0;
  bool accessibility = false;
  bool screenCapture = false;
  // Separate from screenCapture, so a request can be granted while the next preflight still says
  // no.
  bool screenCaptureRequestAnswer = false;
  int accessibilityChecks = 0;
  int accessibilityPrompts = 0;
  int screenCaptureChecks = 0;
  int screenCaptureRequests = 0;
};

}  // namespace tarvolen::fake
