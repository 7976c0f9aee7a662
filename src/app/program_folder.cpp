/*
 * Resolves the /proc/self/exe link to the path of the running program, takes the folder part of
 * it, and can then make that folder the working directory of the whole process.
 */
#include "app/program_folder.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "text/names.h"

namespace cellfont {

bool FindProgramFolder(std::filesystem::path& programFolder, std::string& error) {
  std::error_code failure;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", failure);
  if (failure) {
    error = "cannot find the program file: " + failure.message();
    return false;
  }
  programFolder = FolderOf(program.string());
  return true;
}

bool EnterProgramFolder(std::filesystem::path& programFolder, std::string& error) {
  if (!FindProgramFolder(programFolder, error)) return false;
  // The caller's programFolder is already set here and stays set when chdir fails.
  if (chdir(programFolder.c_str()) != 0) {
    error = "cannot enter " + PrintableName(programFolder.string()) + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace cellfont
