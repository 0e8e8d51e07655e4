// The repeat groups that a walk over a layout's items is inside. A write and
// a fixed-field read walk a layout alike: every pass of a group is made
// before the walk moves past its Close.
#pragma once

namespace vorn {

class GroupStack {
 public:
  // Deeper nesting than this is refused rather than followed.
  static constexpr int kMaxDepth = 32;

  // Enters the group whose Open item is at `open`, to be walked `passes`
  // times. Returns false, entering nothing, when kMaxDepth groups are open.
  bool enter(int open, int passes) {
    if (depth_ == kMaxDepth) return false;
    frames_[depth_++] = Frame{open, passes};
    return true;
  }

  // The item to walk after the Close item at `close`: the first item of the
  // innermost group while it has passes left, else the one after the Close.
  int after_close(int close) {
    Frame& f = frames_[depth_ - 1];
    if (--f.left > 0) return f.open + 1;
    --depth_;
    return close + 1;
  }

  // Leaves every group, as when a walk starts the layout over.
  void clear() { depth_ = 0; }

 private:
  struct Frame {
    int open;
    int left;  // passes of the group still to make, the current one included
  };
  Frame frames_[kMaxDepth];
  int depth_ = 0;
};

}  // namespace vorn
