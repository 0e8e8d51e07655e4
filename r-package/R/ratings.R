# The ratings of a data frame or matrix as the engine takes them: a matrix
# of category codes 1..NCAT (0 for a missing rating), one row per case and
# one column per rater, with the rater names and the category labels.
#
# Categories are the levels of factor columns (every column the same
# levels) or the integers 1, 2, ... up to the highest code. With `levels`
# given (new data for a fit) the ratings must be among those levels.
rating_codes <- function(data, columns = NULL, levels = NULL) {
  names <- colnames(data)  # before a matrix becomes a data frame, which may make them unique
  if (is.matrix(data)) data <- as.data.frame(data, stringsAsFactors = FALSE)
  if (!is.data.frame(data)) stop_vorn("data must be a data frame or a matrix, one row per case")
  if (is.null(names)) stop_vorn("data must name its columns, the raters")
  ratings <- rater_columns(data, columns, names)
  check_column_types(ratings)
  if (is.null(levels)) levels <- category_levels(ratings)
  codes <- vapply(names(ratings), function(rater) column_codes(ratings[[rater]], rater, levels),
                  integer(nrow(ratings)))
  codes <- matrix(codes, nrow = nrow(ratings), dimnames = list(NULL, names(ratings)))
  list(codes = codes, raters = names(ratings), levels = levels)
}

# The rater columns by name. A name that two columns share would take the
# first of them twice, as the CLI refuses such a header.
rater_columns <- function(data, columns, names = colnames(data)) {
  if (is.null(columns)) columns <- names
  unknown <- setdiff(columns, names)
  if (length(unknown) > 0)
    stop_vorn(sprintf("no column is named \"%s\" (the columns are %s)", unknown[1],
                      paste(names, collapse = ",")))
  shared <- columns[columns %in% names[duplicated(names)]]
  if (length(shared) > 0)
    stop_vorn(sprintf("the data name \"%s\" twice; each column needs a name of its own", shared[1]))
  chosen_twice <- columns[duplicated(columns)]
  if (length(chosen_twice) > 0) stop_vorn(sprintf("column \"%s\" is chosen twice", chosen_twice[1]))
  limits <- vorn_limits_cpp()
  if (length(columns) < 2)
    stop_vorn(sprintf("%d rater; the model needs the ratings of at least 2", length(columns)))
  if (length(columns) > limits[["raters"]])
    stop_vorn(sprintf("%d raters, more than vornfit's %d", length(columns), limits[["raters"]]))
  data[columns]
}

check_column_types <- function(ratings) {
  for (rater in names(ratings)) {
    x <- ratings[[rater]]
    if (is.factor(x)) {
      if (nlevels(x) < 2)
        stop_vorn(sprintf("column %s: a factor with one level; the model needs at least 2 categories", rater))
    } else if (all(is.na(x))) {
      next  # a rater without ratings, whatever the column's type
    } else if (!is.numeric(x) || any(!is.na(x) & x != round(x))) {
      stop_vorn(sprintf("column %s: ratings must be integer codes 1, 2, ... or a factor, not %s", rater,
                        if (is.numeric(x)) "fractions" else class(x)[1]))
    }
  }
}

category_levels <- function(ratings) {
  factors <- vapply(ratings, is.factor, logical(1))
  if (any(factors) && !all(factors))
    stop_vorn(sprintf("column %s is a factor and column %s is not; give every rater's ratings the same form",
                      names(ratings)[factors][1], names(ratings)[!factors][1]))
  if (all(factors)) {
    levels <- base::levels(ratings[[1]])
    for (rater in names(ratings))
      if (!identical(base::levels(ratings[[rater]]), levels))
        stop_vorn(sprintf("columns %s and %s have different levels; give every rater's factor the same levels",
                          names(ratings)[1], rater))
  } else {
    highest <- suppressWarnings(max(unlist(ratings), na.rm = TRUE))
    if (!is.finite(highest)) stop_vorn("the data have no ratings")
    levels <- as.character(seq_len(max(highest, 0)))
  }
  limits <- vorn_limits_cpp()
  if (length(levels) < 2) stop_vorn("the ratings use only one category; the model needs at least 2")
  if (length(levels) > limits[["categories"]])
    stop_vorn(sprintf("%d categories, more than vornfit's %d", length(levels), limits[["categories"]]))
  levels
}

column_codes <- function(x, rater, levels) {
  labels <- as.character(x)
  codes <- match(labels, levels)
  outside <- which(!is.na(labels) & is.na(codes))
  if (length(outside) > 0)
    stop_vorn(sprintf("row %d: column %s: rating \"%s\" is not one of the categories %s", outside[1], rater,
                      labels[outside[1]], paste(levels, collapse = ",")))
  codes[is.na(codes)] <- 0L
  codes
}
