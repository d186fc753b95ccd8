#pragma once

#include "registry/db/object_status.h"

#include <utility>

namespace fbdb {

// Owns one reference to an interface of the client's object API and
// releases it when it goes, however the scope is left.
template <class T>
class Released {
public:
    Released() = default;
    explicit Released(T* object)
        : object_(object) { }
    ~Released() { reset(); }
    Released(const Released&) = delete;
    Released& operator=(const Released&) = delete;
    Released(Released&& other) noexcept
        : object_(std::exchange(other.object_, nullptr)) { }
    Released& operator=(Released&& other) noexcept
    {
        if (this != &other) {
            reset();
            object_ = std::exchange(other.object_, nullptr);
        }
        return *this;
    }

    T* get() const { return object_; }
    T* operator->() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }
    void reset(T* object = nullptr)
    {
        if (object_)
            object_->release();
        object_ = object;
    }

private:
    T* object_ = nullptr;
};

// A statement or result set: ended with `Close` (free, close), which also
// releases it; when the close fails (its transaction or attachment went
// first) it is released all the same.
template <class T, void (T::*Close)(Firebird::CheckStatusWrapper*)>
class Finished {
public:
    Finished() = default;
    ~Finished() { reset(); }
    Finished(const Finished&) = delete;
    Finished& operator=(const Finished&) = delete;

    T* get() const { return object_; }
    T* operator->() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }
    void reset(T* object = nullptr)
    {
        if (object_) {
            ObjectStatus status;
            (object_->*Close)(status.get());
            if (status.failed())
                object_->release();
        }
        object_ = object;
    }

private:
    T* object_ = nullptr;
};

} // namespace fbdb
