// CQuillon_HandleHolder: closes a held file descriptor when destroyed (the
// library's handle holder); the lock guard of the library is
// std::lock_guard<std::recursive_mutex>.
#pragma once

#include <unistd.h>

class CQuillon_HandleHolder {
public:
    explicit CQuillon_HandleHolder(int fd = -1) : fd_(fd) {}
    ~CQuillon_HandleHolder() { Close(); }
    CQuillon_HandleHolder(const CQuillon_HandleHolder&) = delete;
    CQuillon_HandleHolder& operator=(const CQuillon_HandleHolder&) = delete;

    int Get() const { return fd_; }
    // Gives the descriptor up without closing it.
    int Release()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void Reset(int fd)
    {
        Close();
        fd_ = fd;
    }
    void Close()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};
