#pragma once

// An application object for one test, with a fixed program name; declare it
// first in a fixture so it outlives the widgets of the test.
template <typename Application> class TestApplication {
public:
    TestApplication() : application_(argc_, argv_) {}
    Application& Get() { return application_; }

private:
    int argc_ = 1;
    char name_[16] = "ulk_tests";
    char* argv_[2] = {name_, nullptr};
    Application application_;
};
