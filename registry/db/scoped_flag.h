#pragma once

// Sets a flag for the length of a scope and puts back what it was, however
// the scope is left.
class ScopedFlag {
public:
    explicit ScopedFlag(bool& flag, bool value = true)
        : flag_(flag),
          before_(flag)
    {
        flag_ = value;
    }
    ~ScopedFlag() { flag_ = before_; }
    ScopedFlag(const ScopedFlag&) = delete;
    ScopedFlag& operator=(const ScopedFlag&) = delete;

private:
    bool& flag_;
    bool before_;
};
