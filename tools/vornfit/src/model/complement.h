// The orthonormal complement C of the span of some orthonormal directions,
// as the identification takes out the directions the data cannot see and
// the information is taken on the others.
#pragma once

#include <Eigen/Dense>

namespace vornfit {

// The orthonormal complement of an orthonormal basis B (n x k), kept as the
// k Householder reflections of B's QR: the last n - k columns of their
// product. Multiplying by them costs k passes over a matrix, where a
// product with the complement's n x (n - k) basis would cost n - k.
class Complement {
 public:
  explicit Complement(const Eigen::MatrixXd& B) : k_(B.cols()) {
    if (k_ > 0) qr_.compute(B);
  }
  // A C, for A of n columns, in A's own memory: A is multiplied by the
  // reflections, and its last n - k columns are A C.
  Eigen::Block<Eigen::MatrixXd, Eigen::Dynamic, Eigen::Dynamic, true> right_of(Eigen::MatrixXd& A) const {
    if (k_ > 0) A.applyOnTheRight(qr_.householderQ());
    return A.rightCols(A.cols() - k_);
  }
  // C' A C, for a square A.
  Eigen::MatrixXd around(Eigen::MatrixXd A) const {
    if (k_ > 0) {
      A.applyOnTheLeft(qr_.householderQ().adjoint());
      A.applyOnTheRight(qr_.householderQ());
    }
    return A.bottomRightCorner(A.rows() - k_, A.cols() - k_);
  }
  // C M C', for a square M of n - k rows.
  Eigen::MatrixXd spread(const Eigen::MatrixXd& M) const {
    Eigen::MatrixXd A = Eigen::MatrixXd::Zero(M.rows() + k_, M.cols() + k_);
    A.bottomRightCorner(M.rows(), M.cols()) = M;
    if (k_ > 0) {
      A.applyOnTheLeft(qr_.householderQ());
      A.applyOnTheRight(qr_.householderQ().adjoint());
    }
    return A;
  }
  // C U, for U of n - k rows.
  Eigen::MatrixXd times(const Eigen::MatrixXd& U) const {
    Eigen::MatrixXd A = Eigen::MatrixXd::Zero(U.rows() + k_, U.cols());
    if (U.cols() == 0) return A;  // a block of a matrix with no data would offset a null pointer
    A.bottomRows(U.rows()) = U;
    if (k_ > 0) A.applyOnTheLeft(qr_.householderQ());
    return A;
  }

 private:
  Eigen::Index k_;
  Eigen::HouseholderQR<Eigen::MatrixXd> qr_;
};

}  // namespace vornfit
