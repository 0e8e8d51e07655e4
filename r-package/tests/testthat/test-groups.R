# Cases of two groups under one 2-class model of 5 binary raters, the
# groups' class probabilities apart; `shift` moves group b's ratings up.
simulated_groups <- function(n, seed, shift = 0) {
  set.seed(seed)
  hospital <- sample(c("a", "b"), n, replace = TRUE)
  second <- runif(n) < ifelse(hospital == "a", 0.35, 0.6)
  low <- c(.2, .25, .15, .3, .1)
  high <- c(.8, .85, .75, .9, .7)
  up <- ifelse(hospital == "b", shift, 0)
  ratings <- t(vapply(seq_len(n), function(k) 1L + (runif(5) < pmin((if (second[k]) high else low) + up[k], 0.98)), integer(5)))
  colnames(ratings) <- paste0("r", 1:5)
  data.frame(ratings, hospital = hospital)
}

test_that("shared rater parameters are the model of the group's dummy as a covariate", {
  d <- simulated_groups(400, 3)
  groups <- vorn(d, classes = 2, group = "hospital", starts = 3, threads = 1)
  covariate <- vorn(cbind(r1, r2, r3, r4, r5) ~ hospital, data = d, classes = 2, starts = 3, threads = 1)
  expect_s3_class(groups, "vorn_groups")
  expect_lt(abs(as.numeric(logLik(groups)) - as.numeric(logLik(covariate))), 1e-6)
  # One class weight more per group beyond the first: the dummy's coefficient.
  expect_equal(groups$parameters, covariate$parameters)
})

test_that("every block each group's own is the groups fitted apart", {
  d <- simulated_groups(400, 5, shift = 0.05)
  both <- vorn(d, classes = 2, group = "hospital", free = c("thresholds", "errors", "locations"), starts = 3, threads = 1)
  apart <- vapply(c("a", "b"), function(h) {
    as.numeric(logLik(vorn(d[d$hospital == h, paste0("r", 1:5)], classes = 2, starts = 3, threads = 1)))
  }, 0)
  expect_lt(abs(as.numeric(logLik(both)) - sum(apart)), 1e-6)
})

test_that("coef, summary, print and predict carry each group's class probabilities and cases", {
  d <- simulated_groups(300, 7)
  d$hospital[c(4, 10)] <- NA
  expect_message(fit <- vorn(d, classes = 2, group = "hospital", starts = 2, threads = 1),
                 "left out 2 cases with a missing group")
  expect_equal(names(coef(fit)), c("a:class1", "a:class2", "b:class1", "b:class2"))
  expect_equal(as.vector(tapply(coef(fit), rep(1:2, each = 2), sum)), c(1, 1))
  expect_true(all(fit$probabilities$se > 0))
  expect_equal(nrow(predict(fit, type = "posterior")), 298)
  expect_equal(fit$cases$group, d$hospital[-c(4, 10)])
  expect_output(print(summary(fit)), "class probabilities")
  expect_error(vorn(d, classes = 2, group = "r1", free = "slopes"), "should be one of")
})

test_that("the invariance ladder rejects a real shift of one group's ratings", {
  d <- simulated_groups(600, 11, shift = 0.15)
  r <- vorn_compare(d, classes = 2, groups = "hospital", starts = 2, threads = 1)
  ladder <- attr(r, "invariance")
  expect_equal(ladder$own, c("shared", "probabilities", "probabilities,thresholds", "probabilities,thresholds,errors",
                             "probabilities,thresholds,errors,locations"))
  expect_equal(ladder$df[2:3], c(1L, 5L))
  expect_lt(ladder$p[3], 1e-3)
  expect_equal(ladder$LR[2], 2 * (ladder$LL[2] - ladder$LL[1]))
})

test_that("each group's own thresholds come with the standard errors the fit gives them", {
  d <- simulated_groups(400, 7, shift = 0.05)
  fit <- vorn(d, classes = 2, group = "hospital", free = "thresholds", starts = 3, threads = 1)
  own <- summary(fit)$own
  expect_equal(nrow(own), 10)
  expect_true(all(is.finite(own$se) & own$se > 0))
  expect_true(all(own$se_note == ""))
})

test_that("with every block each group's own, accuracy, agreement and panel are the groups' fitted apart, by their shares", {
  d <- simulated_groups(400, 13)
  both <- vorn(d, classes = 2, group = "hospital", free = c("thresholds", "errors", "locations"), starts = 3, threads = 1)
  expect_false(both$edge)
  apart <- lapply(c("a", "b"), function(h) vorn(d[d$hospital == h, paste0("r", 1:5)], classes = 2, starts = 3, threads = 1))
  share <- as.vector(table(d$hospital)) / nrow(d)
  mean_of <- function(value) share[1] * value(apart[[1]]) + share[2] * value(apart[[2]])
  expect_equal(both$accuracy$value, mean_of(function(f) f$accuracy$value), tolerance = 1e-5)
  # The groups' parameters are independent: the mean's variance is the sum of theirs by the squared shares.
  expect_equal(both$accuracy$se, sqrt(share[1]^2 * apart[[1]]$accuracy$se^2 + share[2]^2 * apart[[2]]$accuracy$se^2),
               tolerance = 1e-4)
  # The implied table of r1 and r4: each group's sum over its classes of w_c p(r1, c, j) p(r4, c, k), by its share.
  implied <- function(f) {
    w <- f$estimates$estimate[f$estimates$block == "class_probabilities"]
    p <- function(rater) matrix(f$responses$probability[f$responses$rater == rater], nrow = 2, byrow = TRUE)
    t(p("r1")) %*% diag(w) %*% p("r4")
  }
  kappa <- function(t) (sum(diag(t)) - sum(rowSums(t) * colSums(t))) / (1 - sum(rowSums(t) * colSums(t)))
  joint <- mean_of(implied)
  pair <- both$agreement[both$agreement$rater_a == "r1" & both$agreement$rater_b == "r4", ]
  expect_equal(pair$implied_agreement, sum(diag(joint)), tolerance = 1e-5)
  expect_equal(pair$implied_kappa, kappa(joint), tolerance = 1e-5)
  expect_equal(pair$observed_kappa, kappa(table(d$r1, d$r4) / nrow(d)), tolerance = 1e-12)
  expect_equal(both$panel$average, mean_of(function(f) f$panel$average), tolerance = 1e-5)
  chosen <- c("r5", "r2", "r3")
  expect_equal(vorn_panel(both, chosen)$chosen[1:3], mean_of(function(f) vorn_panel(f, chosen)$chosen[1:3]), tolerance = 1e-5)
  expect_output(print(summary(both)), "Rater accuracy")
})
