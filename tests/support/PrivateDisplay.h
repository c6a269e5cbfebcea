#pragma once

/*  Keyboard focus and the pointer are shared by every window on an X server: a test that
    checks focus or clicks through the server while other test programs put windows up on
    the same server can lose them to those. Such cases therefore run the current test once
    more in a child process on an X server of their own (Xvfb, which picks a free display
    itself). */
namespace korva::test
{
/** True inside the child that runs on the private X server. */
bool isOnPrivateDisplay();

/** True when an Xvfb can be started. */
bool canStartPrivateDisplay();

/** Runs the current test in a child process on a fresh Xvfb and returns the child's
    exit code (-1 when the server or the child could not be started). */
int runCurrentTestOnPrivateDisplay();
} // namespace korva::test

/** The first lines of a focus case: outside the child, hand the case to a child on a
    private X server and report its outcome. */
#define KORVA_RUN_ON_PRIVATE_DISPLAY()                                \
 if (! korva::test::isOnPrivateDisplay())                             \
 {                                                                    \
  if (! korva::test::canStartPrivateDisplay())                        \
   GTEST_SKIP() << "needs Xvfb";                                      \
  EXPECT_EQ (korva::test::runCurrentTestOnPrivateDisplay(), 0)        \
      << "the case failed on its own X server (its output is above)"; \
  return;                                                             \
 }
