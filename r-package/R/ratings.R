# The ratings of a data frame or matrix as the engine takes them: a matrix
# of category codes 1..NCAT (0 for a missing rating), one row per case and
# one column per rater, with the rater names and the category labels.
#
# Categories are the levels of ordered factor columns (every column the same
# levels) or the integers 1, 2, ... up to the highest code. With `levels`
# given (by the user, or new data for a fit) the ratings are matched to
# those labels, whatever their type.
#
# A row may stand for many cases: `weights`, a column name or a vector, are
# the frequencies of the rows, and a `table` or `xtabs` object is read as its
# cells, one rater per dimension, with the counts as weights. `id` names a
# column carried along as the rows' names, not rated.
rating_codes <- function(data, columns = NULL, levels = NULL, weights = NULL, id = NULL) {
  if (inherits(data, "table")) {
    if (!is.null(weights)) stop_vorn("a table holds its frequencies; weights are for a data frame")
    data <- table_rows(data)
    weights <- ".freq"
  }
  names <- colnames(data)  # before a matrix becomes a data frame, which may make them unique
  if (is.matrix(data)) data <- as.data.frame(data, stringsAsFactors = FALSE)
  if (!is.data.frame(data)) stop_vorn("data must be a data frame, a matrix or a table, one row per case")
  if (is.null(names)) stop_vorn("data must name its columns, the raters")
  others <- c(named_column(data, id, "id"), if (is.character(weights)) named_column(data, weights, "weights"))
  if (length(others) == 2 && others[1] == others[2])
    stop_vorn(sprintf("column \"%s\" is given to both id and weights", others[1]))
  ratings <- rater_columns(data, columns, others, names)
  check_column_types(ratings, given_levels = !is.null(levels))
  if (is.null(levels)) levels <- category_levels(ratings)
  codes <- vapply(names(ratings), function(rater) column_codes(ratings[[rater]], rater, levels),
                  integer(nrow(ratings)))
  codes <- matrix(codes, nrow = nrow(ratings), dimnames = list(NULL, names(ratings)))
  out <- list(codes = codes, raters = names(ratings), levels = levels)
  if (!is.null(weights)) out$weights <- frequencies(if (is.character(weights)) data[[weights]] else weights, nrow(data))
  if (!is.null(id)) out$id <- as.character(data[[id]])
  out
}

# The cells of a table as rows: one ordered factor per dimension, in the
# table's order of levels, and the count of each cell.
table_rows <- function(x) {
  if (length(dim(x)) < 2) stop_vorn("a table of ratings needs a dimension per rater, at least 2")
  names(dimnames(x)) <- ifelse(is.null(names(dimnames(x))) | names(dimnames(x)) == "",
                               paste0("rater", seq_along(dim(x))), names(dimnames(x)))
  rows <- as.data.frame(x, responseName = ".freq", stringsAsFactors = TRUE)
  for (rater in names(dimnames(x))) rows[[rater]] <- factor(rows[[rater]], levels = dimnames(x)[[rater]], ordered = TRUE)
  rows
}

named_column <- function(data, name, what) {
  if (is.null(name)) return(NULL)
  if (!is.character(name) || length(name) != 1 || !(name %in% names(data)))
    stop_vorn(sprintf("%s must name a column of data (the columns are %s)", what, paste(names(data), collapse = ",")))
  name
}

# The frequencies of the rows, whole numbers 0, 1, 2, ...
frequencies <- function(w, rows) {
  if (!is.numeric(w) || length(w) != rows || anyNA(w) || any(w < 0 | w != round(w)))
    stop_vorn(sprintf("weights must be %d whole numbers of cases 0, 1, 2, ..., one per row", rows))
  if (sum(w) > .Machine$integer.max) stop_vorn(sprintf("the weights add up to more than %d cases", .Machine$integer.max))
  as.integer(w)
}

# The codes of every case, a row of frequency n repeated n times in its
# place: the engine's patterns and their counts are those of the cases.
case_codes <- function(ratings) {
  if (is.null(ratings$weights)) return(ratings$codes)
  ratings$codes[rep.int(seq_len(nrow(ratings$codes)), ratings$weights), , drop = FALSE]
}

# Why a column taken by default looks like an identifier, or "": an empty
# or id-like name, every value distinct over 10 values or more, or more
# distinct values than the categories vornfit takes.
identifier_reason <- function(name, x, most_categories) {
  if (name == "") return("it has no name")
  if (grepl("(^|[^[:alnum:]])[iI][dD]($|[^[:alnum:]])", name) || grepl("[[:lower:]](ID|Id)$", name))
    return("by its name")
  values <- x[!is.na(x)]
  distinct <- length(unique(values))
  if (distinct > most_categories) return(sprintf("more than %d distinct values", most_categories))
  if (length(values) >= 10 && distinct == length(values)) return(sprintf("its %d values all differ", length(values)))
  ""
}

# The rater columns by name. A name that two columns share would take the
# first of them twice, as the CLI refuses such a header.
rater_columns <- function(data, columns, others = NULL, names = colnames(data)) {
  limits <- vorn_limits_cpp()
  if (is.null(columns)) {
    columns <- setdiff(names, others)
    for (rater in columns) {
      reason <- identifier_reason(rater, data[[rater]], limits[["categories"]])
      if (reason != "")
        stop_vorn(sprintf("column \"%s\" looks like an identifier (%s), not a rater; id = \"%s\" carries it into predict(), columns = lists the raters",
                          rater, reason, rater))
    }
  }
  both <- intersect(columns, others)
  if (length(both) > 0) stop_vorn(sprintf("column \"%s\" is given to columns and to id or weights", both[1]))
  unknown <- setdiff(columns, names)
  if (length(unknown) > 0)
    stop_vorn(sprintf("no column is named \"%s\" (the columns are %s)", unknown[1],
                      paste(names, collapse = ",")))
  shared <- columns[columns %in% names[duplicated(names)]]
  if (length(shared) > 0)
    stop_vorn(sprintf("the data name \"%s\" twice; each column needs a name of its own", shared[1]))
  chosen_twice <- columns[duplicated(columns)]
  if (length(chosen_twice) > 0) stop_vorn(sprintf("column \"%s\" is chosen twice", chosen_twice[1]))
  if (length(columns) < 2)
    stop_vorn(sprintf("%d rater; the model needs the ratings of at least 2", length(columns)))
  if (length(columns) > limits[["raters"]])
    stop_vorn(sprintf("%d raters, more than vornfit's %d", length(columns), limits[["raters"]]))
  data[columns]
}

check_column_types <- function(ratings, given_levels = FALSE) {
  if (given_levels) return(invisible())  # the labels are matched, whatever the type
  for (rater in names(ratings)) {
    x <- ratings[[rater]]
    if (is.factor(x) && !is.ordered(x)) {
      stop_vorn(sprintf("column %s: a factor whose levels (%s) are in no order of a scale; give their order with ordered() or levels =",
                        rater, paste(base::levels(x), collapse = ",")))
    } else if (is.factor(x)) {
      if (nlevels(x) < 2)
        stop_vorn(sprintf("column %s: a factor with one level; the model needs at least 2 categories", rater))
    } else if (all(is.na(x))) {
      next  # a rater without ratings, whatever the column's type
    } else if (!is.numeric(x) || any(!is.na(x) & x != round(x))) {
      stop_vorn(sprintf("column %s: ratings must be integer codes 1, 2, ... or an ordered factor, not %s (levels = gives labels in order)", rater,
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
