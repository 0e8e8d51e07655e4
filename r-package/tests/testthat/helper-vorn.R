# The carcinoma raters, and quick fits of them shared by the tests.
raters <- carcinoma[LETTERS[1:7]]

quick_fit <- function(classes, ..., data = raters) vorn(data, classes, starts = 3, threads = 2, ...)

# The independence model's LL in closed form: every rater's categories at
# their observed proportions, over the ratings given.
independence_LL <- function(data) {
  sum(vapply(data, function(x) {
    n <- table(x[!is.na(x)])
    sum(n * log(n / sum(n)))
  }, numeric(1)))
}
