// A form of the test's own, with the given bounds, on an initialised
// application; Add<T>() puts a control on it.
#pragma once

#include "tests/support/ApplicationTest.h"

class FormTest : public qortest::ApplicationTest {
 protected:
  FormTest(int left, int top, int width, int height) : left_(left), top_(top), width_(width), height_(height) {}

  void SetUp() override {
    ApplicationTest::SetUp();
    form = new TForm(nullptr);
    form->SetBounds(left_, top_, width_, height_);
  }
  void TearDown() override {
    delete form;
    ApplicationTest::TearDown();
  }
  template <class T>
  T* Add(TWinControl* parent = nullptr) {
    T* c = new T(form);
    c->SetParent(parent ? parent : form);
    return c;
  }

  TForm* form = nullptr;

 private:
  int left_, top_, width_, height_;
};
