#pragma once
// A look into another directory: the guard names the current directory when it is made
// and enters it again when it ends, so that every way out of the look comes back.
#include <string>
#include <string_view>

namespace hp {

class DirectoryGuard {
  public:
    DirectoryGuard();
    DirectoryGuard(const DirectoryGuard&) = delete;
    DirectoryGuard& operator=(const DirectoryGuard&) = delete;
    // Goes back when a directory was entered (see Back). While the program is ending
    // already, a way back that fails is passed over.
    ~DirectoryGuard() noexcept(false);

    // Whether the current directory could be named.
    bool Named() const { return named_; }
    // Makes dir current; false (and nothing changed) when it cannot be entered.
    bool Enter(std::string_view dir);
    // Enters the directory of the start again after an Enter (nothing otherwise). The
    // program cannot go on in a directory it did not choose: when the start has no name
    // or cannot be entered, this is the fatal error of the program path.
    void Back();

  private:
    std::string start_;
    bool named_ = false;
    bool entered_ = false;
    int exceptionsAtStart_ = 0;
};

}  // namespace hp
