/*
 * Names a processor fault on standard error, then lets the same signal end the process.
 * InstallFaultHandler registers OnFault for the signals in kFaultSignals; when one arrives,
 * OnFault gets its text from FaultName, writes it and raises the signal again. The handler's path
 * uses no heap and no stdio, because the fault may have struck in the middle of either.
 */
#include "app/fault_report.h"

#include <signal.h>
#include <unistd.h>

#include <array>
#include <cstring>

namespace cellfont {

const char* FaultName(int signal, int code) {
  // Code numbers are reused from one signal to the next, so a code is looked at only once the
  // signal is known.
  switch (signal) {
    case SIGSEGV:
      return "EXCEPTION_ACCESS_VIOLATION";
    case SIGBUS:
      return code == BUS_ADRALN ? "EXCEPTION_DATATYPE_MISALIGNMENT" : "EXCEPTION_IN_PAGE_ERROR";
    case SIGILL:
      return (code == ILL_PRVOPC || code == ILL_PRVREG) ? "EXCEPTION_PRIV_INSTRUCTION"
                                                        : "EXCEPTION_ILLEGAL_INSTRUCTION";
    case SIGTRAP:
      return code == TRAP_TRACE ? "EXCEPTION_SINGLE_STEP" : "EXCEPTION_BREAKPOINT";
    case SIGFPE:
      switch (code) {
        case FPE_INTDIV:
          return "EXCEPTION_INT_DIVIDE_BY_ZERO";
        case FPE_INTOVF:
          return "EXCEPTION_INT_OVERFLOW";
        case FPE_FLTDIV:
          return "EXCEPTION_FLT_DIVIDE_BY_ZERO";
        case FPE_FLTOVF:
          return "EXCEPTION_FLT_OVERFLOW";
        case FPE_FLTUND:
          return "EXCEPTION_FLT_UNDERFLOW";
        case FPE_FLTRES:
          return "EXCEPTION_FLT_INEXACT_RESULT";
        case FPE_FLTINV:
          return "EXCEPTION_FLT_INVALID_OPERATION";
        case FPE_FLTSUB:
          return "EXCEPTION_ARRAY_BOUNDS_EXCEEDED";
        default:
          return "EXCEPTION_UNKNOWN";
      }
    default:
      return "EXCEPTION_UNKNOWN";
  }
}

namespace {

constexpr std::array kFaultSignals = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP};

void WriteAll(const char* text) {
  size_t left = std::strlen(text);
  // write may take only part of the text, hence the loop; on an error it gives up, as there is
  // nowhere left to report it.
  while (left > 0) {
    const ssize_t written = write(STDERR_FILENO, text, left);
    if (written <= 0) return;
    text += written;
    left -= static_cast<size_t>(written);
  }
}

// Async-signal-safe: only write(2) and raise(3).
void OnFault(int signal, siginfo_t* info, void*) {
  WriteAll("Windows exception: ");
  WriteAll(FaultName(signal, info != nullptr ? info->si_code : 0));
  WriteAll("\n");
  // The action is back to the default (SA_RESETHAND): end the process by it.
  raise(signal);
}

}  // namespace

void InstallFaultHandler() {
  // A stack of its own lets the report be written when the stack overflowed.
  static std::array<char, 64 * 1024> alternateStack;
  stack_t stack{};
  stack.ss_sp = alternateStack.data();
  stack.ss_size = alternateStack.size();
  sigaltstack(&stack, nullptr);

  struct sigaction action {};
  action.sa_sigaction = OnFault;
  // SA_RESETHAND makes the raise in OnFault reach the default action instead of the handler again,
  // and SA_NODEFER lets it act at once rather than after the handler returns. SA_ONSTACK selects
  // the stack set above, and SA_SIGINFO supplies the si_code.
  action.sa_flags = SA_SIGINFO | SA_RESETHAND | SA_NODEFER | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (const int signal : kFaultSignals) sigaction(signal, &action, nullptr);
}

}  // namespace cellfont
