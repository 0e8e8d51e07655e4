# Cases of a known model: 6 binary raters, 2 classes, class 2's log odds
# -0.3 + x1 - 0.8 x2.
simulated_membership <- function(n, seed) {
  set.seed(seed)
  x1 <- round(rnorm(n), 1)
  x2 <- factor(sample(c("a", "b"), n, replace = TRUE))
  second <- runif(n) < plogis(-0.3 + x1 - 0.8 * (x2 == "b"))
  low <- c(.2, .25, .15, .3, .1, .2)
  high <- c(.8, .85, .75, .9, .7, .8)
  ratings <- t(vapply(second, function(s) 1L + (runif(6) < if (s) high else low), integer(6)))
  colnames(ratings) <- paste0("r", 1:6)
  data.frame(ratings, x1 = x1, x2 = x2)
}

test_that("the formula's fit is flexmix's latent class regression of binary ratings", {
  skip_if_not_installed("flexmix")
  d <- simulated_membership(600, 4)
  fit <- vorn(cbind(r1, r2, r3, r4, r5, r6) ~ x1 + x2, data = d, classes = 2, ogive = "logistic", starts = 4,
              threads = 1)
  y <- as.matrix(d[paste0("r", 1:6)]) - 1L
  start <- ifelse(rowSums(y) > 3, 2L, 1L)
  ref <- flexmix::flexmix(y ~ 1, data = d, k = 2, cluster = start, model = flexmix::FLXMCmvbinary(),
                          concomitant = flexmix::FLXPmultinom(~ x1 + x2),
                          control = list(tolerance = 1e-14, iter.max = 100000, minprior = 0))
  expect_lt(abs(as.numeric(logLik(fit)) - ref@logLik), 1e-6)
  slopes <- flexmix::parameters(ref, which = "concomitant")[-1, 2]
  expect_lt(max(abs(coef(fit) - slopes)), 1e-4)
  invisible(capture.output(errors <- flexmix::summary(flexmix::refit(ref), which = "concomitant")))
  se <- errors@concomitant[[1]][-1, 2]
  expect_equal(unname(sqrt(diag(vcov(fit)))), unname(se), tolerance = 0.01)
})

test_that("summary, coef and predict carry the membership, each case by its own covariates", {
  d <- simulated_membership(300, 7)
  d$x1[c(3, 9)] <- NA
  expect_message(fit <- vorn(cbind(r1, r2, r3, r4) ~ x1 + x2, data = d, classes = 2, starts = 2, threads = 1),
                 "left out 2 cases with a missing covariate")
  expect_s3_class(fit, "vorn_membership")
  expect_equal(names(coef(fit)), c("class 2 x1", "class 2 x2b"))
  s <- summary(fit)
  expect_equal(rownames(s$coefficients), c("class 2 intercept", "class 2 x1", "class 2 x2b"))
  expect_equal(s$coefficients$odds_ratio[2:3], exp(unname(coef(fit))))
  expect_equal(s$wald$df, c(1L, 1L))
  expect_equal(s$wald$chi_square, unname(coef(fit)^2 / diag(vcov(fit))), tolerance = 1e-10)
  posterior <- predict(fit, type = "posterior")
  expect_equal(nrow(posterior), 298)
  expect_equal(unname(rowSums(posterior)), rep(1, 298), tolerance = 1e-12)
  prior <- predict(fit, type = "prior")
  # The prior of each case is the logistic of its own linear predictor.
  at_means <- s$coefficients$estimate[1]
  kept <- d[-c(3, 9), ]
  eta <- at_means + coef(fit)[1] * (kept$x1 - mean(kept$x1)) + coef(fit)[2] * ((kept$x2 == "b") - mean(kept$x2 == "b"))
  expect_equal(unname(prior[, 2]), unname(plogis(eta)), tolerance = 1e-10)
  expect_equal(unname(predict(fit)), unname(max.col(posterior)))
})

test_that("a factor's Wald test is joint over its dummies: b' V^-1 b on levels - 1 df", {
  d <- simulated_membership(400, 5)
  d$x3 <- factor(c("p", "q", "s")[1 + (seq_len(nrow(d)) * 7) %% 3])
  fit <- vorn(cbind(r1, r2, r3, r4, r5) ~ x1 + x3, data = d, classes = 2, starts = 2, threads = 1)
  w <- summary(fit)$wald
  expect_equal(w$covariate, c("x1", "x3q", "x3s", "x3"))
  expect_equal(w$df, c(1L, 1L, 1L, 2L))
  dummies <- c("class 2 x3q", "class 2 x3s")
  b <- coef(fit)[dummies]
  joint <- drop(t(b) %*% solve(vcov(fit)[dummies, dummies], b))
  expect_equal(w$chi_square[4], joint, tolerance = 1e-8)
  expect_equal(w$p[4], exp(-joint / 2), tolerance = 1e-10)
})

test_that("weights count each row as that many cases, with its covariates", {
  d <- simulated_membership(200, 9)
  w <- rep(1:3, length.out = nrow(d))
  weighted <- vorn(cbind(r1, r2, r3, r4, r5) ~ x1 + x2, data = d, classes = 2, starts = 2, threads = 1, weights = w)
  d$n <- w
  by_name <- vorn(cbind(r1, r2, r3, r4, r5) ~ x1 + x2, data = d, classes = 2, starts = 2, threads = 1, weights = "n")
  repeated <- vorn(cbind(r1, r2, r3, r4, r5) ~ x1 + x2, data = d[rep(seq_len(nrow(d)), w), ], classes = 2, starts = 2,
                   threads = 1)
  expect_equal(nobs(weighted), sum(w))
  expect_equal(as.numeric(logLik(weighted)), as.numeric(logLik(repeated)), tolerance = 1e-9)
  expect_equal(coef(weighted), coef(repeated), tolerance = 1e-6)
  expect_equal(vcov(weighted), vcov(repeated), tolerance = 1e-5)
  expect_equal(coef(by_name), coef(weighted))
  expect_equal(nrow(predict(weighted, type = "posterior")), nrow(d))
})

test_that("predict takes new cases: class probabilities by their covariates, posteriors by their ratings", {
  d <- simulated_membership(300, 13)
  fit <- vorn(cbind(r1, r2, r3, r4) ~ x1 + x2, data = d, classes = 2, starts = 2, threads = 1)
  # The cases fitted, given as new ones, are classified as they were.
  expect_equal(predict(fit, newdata = d, type = "posterior"), predict(fit, type = "posterior"), tolerance = 1e-12)
  expect_equal(predict(fit, newdata = d), predict(fit))
  new <- data.frame(x1 = c(-1, 0, 2.5), x2 = factor(c("b", "a", "a")))
  prior <- predict(fit, newdata = new, type = "prior")
  s <- summary(fit)
  eta <- s$coefficients$estimate[1] + coef(fit)[1] * (new$x1 - fit$centre[1]) +
    coef(fit)[2] * ((new$x2 == "b") - fit$centre[2])
  expect_equal(unname(prior[, 2]), unname(plogis(eta)), tolerance = 1e-10)
  # Without ratings, the posterior is the class probabilities.
  expect_equal(predict(fit, newdata = new, type = "posterior"), prior)
  # With them, Bayes' rule over the rating probabilities of the cases fitted.
  rated <- cbind(new, r1 = 2L, r2 = 2L, r3 = 1L, r4 = 2L)
  posterior <- predict(fit, newdata = rated, type = "posterior")
  same <- which(d$r1 == 2 & d$r2 == 2 & d$r3 == 1 & d$r4 == 2)[1]
  likelihood <- predict(fit, type = "posterior")[same, ] / predict(fit, type = "prior")[same, ]
  expect_equal(unname(posterior), unname(prior * rep(likelihood, each = 3) / drop(prior %*% likelihood)),
               tolerance = 1e-10)
  expect_error(predict(fit, newdata = data.frame(x1 = 0, x2 = "c")),
               "newdata: column \"x2\" has the level \"c\", which the fit did not see \\(its levels: a, b\\)")
})

test_that("with 2 classes the ordinal membership is the multinomial one", {
  d <- simulated_membership(300, 11)
  multinomial <- vorn(cbind(r1, r2, r3, r4, r5) ~ x1, data = d, classes = 2, starts = 2, threads = 1)
  ordinal <- vorn(cbind(r1, r2, r3, r4, r5) ~ x1, data = d, classes = 2, starts = 2, threads = 1,
                  membership = "ordinal")
  expect_lt(abs(as.numeric(logLik(ordinal)) - as.numeric(logLik(multinomial))), 1e-7)
  expect_lt(max(abs(coef(ordinal) - coef(multinomial))), 1e-4)
})

test_that("accuracy, agreement and panel classify each case by its own class probabilities", {
  d <- simulated_membership(300, 17)
  w <- rep(1:2, length.out = nrow(d))
  fit <- vorn(cbind(r1, r2, r3, r4, r5) ~ x1 + x2, data = d, classes = 2, starts = 2, threads = 1, weights = w)
  prior <- predict(fit, type = "prior")
  # p[c, i, j]: the rating probabilities at the classes' locations, the
  # engine's vector without the coefficients.
  C <- fit$design$classes
  engine_parm <- head(fit$parm, length(fit$parm) - length(coef(fit)))
  p <- vorn:::vorn_curves_cpp(5L, 2L, fit$design, engine_parm, engine_parm[seq_len(C)])
  # The accuracy of raters `set`: the mean over the cases, by their
  # weights, of the sum over the sets' ratings of max_c pi_n(c) prod p.
  panel_accuracy <- function(set) {
    ratings <- as.matrix(expand.grid(rep(list(1:2), length(set))))
    per_case <- vapply(seq_len(nrow(prior)), function(n) {
      sum(apply(ratings, 1, function(r) max(prior[n, ] * apply(sapply(seq_along(set), function(k) p[, set[k], r[k]]), 1, prod))))
    }, 0)
    sum(w * per_case) / sum(w)
  }
  expect_equal(fit$accuracy$value, vapply(1:5, panel_accuracy, 0), tolerance = 1e-10)
  expect_true(all(fit$accuracy$se > 0))
  expect_equal(fit$panel$best[1], max(fit$accuracy$value), tolerance = 1e-12)
  expect_equal(fit$panel$average[1], mean(fit$accuracy$value), tolerance = 1e-12)
  chosen <- vorn_panel(fit, c("r4", "r2", "r5"))
  expect_equal(chosen[c("best", "average")], fit$panel[c("best", "average")])
  expect_equal(chosen$chosen[1:3], c(panel_accuracy(4), panel_accuracy(c(4, 2)), panel_accuracy(c(4, 2, 5))),
               tolerance = 1e-10)
  # The implied table of a pair is over all the cases: sum_n w_n sum_c pi_n(c) p_a p_b.
  implied_agreement <- sum(vapply(1:2, function(j) sum(w * prior %*% (p[, 1, j] * p[, 3, j])), 0)) / sum(w)
  pair <- fit$agreement[fit$agreement$rater_a == "r1" & fit$agreement$rater_b == "r3", ]
  expect_equal(pair$implied_agreement, implied_agreement, tolerance = 1e-10)
  expect_equal(pair$observed_agreement, sum(w * (d$r1 == d$r3)) / sum(w), tolerance = 1e-12)
  expect_output(print(summary(fit)), "Expected accuracy by raters per case")
})
