/*
 * Checks how a fatal signal is named and how the installed handler ends the process. The handler
 * is tried inside EXPECT_EXIT, which runs the statement in a child process, so the crash leaves
 * the test program running.
 */
#include "app/fault_report.h"

#include <gtest/gtest.h>
#include <signal.h>

namespace cellfont {
namespace {

TEST(FaultName, NamesTheFault) {
  struct Case {
    int signal;
    int code;
    const char* name;
  };
  // The code splits one signal into several names; a pair without its own, such as SIGFPE with 0,
  // gives EXCEPTION_UNKNOWN.
  const Case cases[] = {
      {SIGSEGV, SEGV_MAPERR, "EXCEPTION_ACCESS_VIOLATION"},
      {SIGFPE, FPE_INTDIV, "EXCEPTION_INT_DIVIDE_BY_ZERO"},
      {SIGFPE, FPE_FLTDIV, "EXCEPTION_FLT_DIVIDE_BY_ZERO"},
      {SIGFPE, 0, "EXCEPTION_UNKNOWN"},
      {SIGILL, ILL_ILLOPC, "EXCEPTION_ILLEGAL_INSTRUCTION"},
      {SIGILL, ILL_PRVOPC, "EXCEPTION_PRIV_INSTRUCTION"},
      {SIGTRAP, TRAP_BRKPT, "EXCEPTION_BREAKPOINT"},
      {SIGTRAP, TRAP_TRACE, "EXCEPTION_SINGLE_STEP"},
      {SIGBUS, BUS_ADRALN, "EXCEPTION_DATATYPE_MISALIGNMENT"},
      {SIGUSR1, 0, "EXCEPTION_UNKNOWN"},
  };
  for (const Case& c : cases) EXPECT_STREQ(FaultName(c.signal, c.code), c.name);
}

// A crash is reported, and still ends the process as a crash rather than as success.
TEST(FaultHandler, ReportsAndEndsByTheSignal) {
  EXPECT_EXIT(
      {
        InstallFaultHandler();
        raise(SIGSEGV);
      },
      ::testing::KilledBySignal(SIGSEGV), "Windows exception: EXCEPTION_ACCESS_VIOLATION\n");
  // A raised signal does not carry a code such as ILL_ILLOPC, so only the start of the name is
  // matched.
  EXPECT_EXIT(
      {
        InstallFaultHandler();
        raise(SIGILL);
      },
      ::testing::KilledBySignal(SIGILL), "Windows exception: EXCEPTION_");
}

}  // namespace
}  // namespace cellfont
