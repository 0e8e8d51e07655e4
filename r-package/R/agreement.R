#' Accuracy, agreement and panel design of a fit
#'
#' What a fitted model says about its raters. The latent classes are points
#' with weights (the class probabilities) at which each rater has its rating
#' probabilities; everything here is computed from them.
#'
#' A rater's accuracy (`fit$accuracy`) is the probability that its rating
#' of a case falls in a category whose most probable class, given that
#' rating alone, is the case's class: \eqn{\sum_j \max_c \pi_c p_{icj}}. Its
#' standard error is by the delta method from the observed information.
#'
#' Per pair of raters (`fit$agreement`), over the cases both rated: the
#' observed agreement, Cohen's (1960) kappa and the weighted kappa (Cohen,
#' 1968) with quadratic weights \eqn{1 - (j - k)^2 / (J - 1)^2} (Fleiss and
#' Cohen, 1973), beside the same of the two-way table the model implies;
#' and Stuart's (1955) and Maxwell's (1970) test of marginal homogeneity,
#' the two raters' difference in their use of the categories. Fleiss'
#' (1971) kappa of the panel (`fit$fleiss`) is over the cases rated by two
#' raters or more, each with the raters it has; the implied value puts the
#' model's expectations in the place of what the cases show. The
#' likelihood-ratio test of bias against identical thresholds is made by
#' [vorn_compare()] (its attribute `bias_tests`).
#'
#' The panel design gives, for k = 1, 2, ... raters (at most 30), the
#' expected accuracy of classifying a case by its most probable class given
#' the k ratings: of the best k raters, of the average over sets of k, and of
#' the first k of `raters`. It is exact where the \eqn{J^k} patterns number
#' at most 4096, else the mean largest posterior of 10000 cases simulated
#' from the model with a fixed seed. The best k are searched over every set
#' when there are at most 500, else found by adding to the best k - 1 the
#' rater that raises the accuracy most (or taken from a random set that does
#' better); the average is over every set when there are at most 500, else
#' over the first k of 200 random orders of the panel (fixed seed).
#'
#' For a fit of `vorn(latent = "trait")` the panel design is of the
#' reliability of the EAP score (see [coef.vorn_trait()]). For a fit of
#' groups (`vorn(group =)`, see [vorn_groups]) each case is classified by
#' its own group's model: the accuracies are the means over the groups by
#' their shares of the cases. For a fit with covariates of class membership
#' (see [vorn_membership]) each case is classified by its own class
#' probabilities: the accuracies are the means over the cases it was fitted
#' to, and the implied tables are over all of them.
#'
#' @param object A fit of [vorn()]: of classes, of groups, with covariates
#'   of class membership or of the latent trait.
#' @param raters Rater names in the order in which they would be added.
#' @return A data frame, one row per k: `raters` (k), `exact`, `best`,
#'   `best_raters` (names separated by semicolons), `best_of_every_subset`,
#'   `average`, `subsets` (the sets averaged), `every_subset`, `chosen`
#'   (`NA` beyond the list).
#' @references
#' Agresti, A. (1988). A model for agreement between ratings on an ordinal
#' scale. *Biometrics*, 44, 539-548.
#'
#' Cohen, J. (1960). A coefficient of agreement for nominal scales.
#' *Educational and Psychological Measurement*, 20, 37-46.
#'
#' Cohen, J. (1968). Weighted kappa: nominal scale agreement with provision
#' for scaled disagreement or partial credit. *Psychological Bulletin*, 70,
#' 213-220.
#'
#' Fleiss, J. L. (1971). Measuring nominal scale agreement among many
#' raters. *Psychological Bulletin*, 76, 378-382.
#'
#' Fleiss, J. L. and Cohen, J. (1973). The equivalence of weighted kappa
#' and the intraclass correlation coefficient as measures of reliability.
#' *Educational and Psychological Measurement*, 33, 613-619.
#'
#' Maxwell, A. E. (1970). Comparing the classification of subjects by two
#' independent judges. *British Journal of Psychiatry*, 116, 651-655.
#'
#' Stuart, A. (1955). A test for homogeneity of the marginal distributions
#' in a two-way classification. *Biometrika*, 42, 412-416.
#'
#' Uebersax, J. S. and Grove, W. M. (1990). Latent class analysis of
#' diagnostic agreement. *Statistics in Medicine*, 9, 559-572.
#' @examples
#' fit <- vorn(carcinoma, classes = 3, thresholds = "bias", columns = LETTERS[1:7],
#'             starts = 3, threads = 2)
#' fit$accuracy
#' head(fit$agreement)
#' vorn_panel(fit, c("G", "B", "A"))
#' @export
vorn_panel <- function(object, raters) {
  if (!inherits(object, c("vorn", "vorn_trait", "vorn_groups", "vorn_membership")))
    stop_vorn("object must be a fit of vorn()")
  known <- object$ratings$raters
  if (!is.character(raters) || length(raters) == 0 || anyNA(raters)) stop_vorn("raters must name raters of the fit")
  unknown <- setdiff(raters, known)
  if (length(unknown) > 0) stop_vorn(paste0("not a rater of the fit: ", paste(unknown, collapse = ", ")))
  if (anyDuplicated(raters)) stop_vorn(paste0("a rater named twice: ", raters[anyDuplicated(raters)]))
  panel <- if (inherits(object, "vorn_trait")) {
    engine(vorn_trait_panel_cpp(length(known), length(object$ratings$levels), object$design, object$parm,
                                match(raters, known), known))
  } else if (inherits(object, "vorn_groups")) {
    values <- object$parameter_values
    engine(vorn_group_panel_cpp(length(known), length(object$ratings$levels), object$design,
                                unname(split(values$value, factor(values$group, levels = object$levels))),
                                tabulate(match(object$cases$group, object$levels), length(object$levels)),
                                match(raters, known), known))
  } else if (inherits(object, "vorn_membership")) {
    rows <- object$rows
    engine(vorn_membership_panel_cpp(object$ratings$codes, length(object$ratings$levels), rows$covariates,
                                     object$covariates, rows$terms, rows$weights, object$membership, object$design,
                                     object$parm, match(raters, known), known))
  } else {
    engine(vorn_panel_cpp(length(known), length(object$ratings$levels), object$design, object$parm,
                          object$order, match(raters, known), known))
  }
  as.data.frame(panel, stringsAsFactors = FALSE)
}
