#' Ratings of carcinoma slides by seven pathologists
#'
#' 118 slides of the uterine cervix, each rated by seven pathologists (A to
#' G) in five ordered categories: 1 negative, 2 atypical squamous
#' hyperplasia, 3 carcinoma in situ, 4 squamous carcinoma with early stromal
#' invasion, 5 invasive carcinoma: the data of the VORN batch program's bundled example.
#'
#' @format A data frame with 118 rows and 8 columns: `No`, the slide
#'   number, then the ratings of raters `A` to `G` as integer codes 1 to 5.
#' @source Holmquist, N. D., McMahan, C. A. and Williams, O. D. (1967),
#'   as tabulated by Landis, J. R. and Koch, G. G. (1977). An application of
#'   hierarchical kappa-type statistics in the assessment of majority
#'   agreement among multiple observers. *Biometrics*, 33, 363-374.
#' @docType data
#' @name carcinoma
#' @usage carcinoma
#' @keywords datasets
NULL
