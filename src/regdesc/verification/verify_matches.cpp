// The robust estimator: PROSAC samples, graduated scoring, local optimisation, early stop.
#include <regdesc/verification/verify_matches.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>

#include <regdesc/support/parallel_tasks.h>
#include <regdesc/verification/consensus_score.h>
#include <regdesc/verification/homography_refinement.h>
#include <regdesc/verification/model_solvers.h>
#include <regdesc/verification/prosac_sampler.h>
#include <regdesc/verification/sample_degeneracy.h>

namespace regdesc {

namespace {

// Batches double up to this size. Small first batches waste little work when an early sample
// already satisfies the stop rule, while later ones keep the threads busy.
constexpr std::size_t max_batch = 64;
// Rounds of weighted refitting in the local optimisation and in the final refinement.
constexpr int local_optimisation_rounds = 4;
// For homographies this bounds the refineHomography rounds, for the other models the last call of
// polish.
constexpr int final_refinement_rounds = 4;
// The local optimisation fits on at most this many graduated inliers, spread over them
// evenly: enough to average the noise, and its cost no longer grows with the matches.
constexpr std::size_t local_optimisation_points = 128;
// A refit that raises the score by less than this share ends the refitting.
constexpr double settled_gain = 1e-4;
// Two sample points closer than this share of the points' extent count as one.
constexpr double separation_share = 1e-6;

// The best model of one sample together with its score. While valid is false, model and score hold
// no result and must not be compared.
struct Candidate {
  bool valid = false;
  GeometryModel model;
  ConsensusScore score;
};

// The sizes follow from counting constraints. A correspondence with a local map gives six on a
// homography or an affine map and three on a fundamental matrix, against two, two and one for a
// bare point pair. A homography with eight unknowns thus needs two of the former or four of the
// latter.
std::size_t sampleSizeOf(VerifyModel kind, bool useAffine) {
  switch (kind) {
    case VerifyModel::homography:
      return useAffine ? 2 : 4;
    case VerifyModel::fundamental:
      return useAffine ? 3 : 7;
    case VerifyModel::affine:
      return useAffine ? 1 : 3;
  }
  return 0;
}

// Dispatches to the minimal solver that fits the sample size from sampleSizeOf, so both must be
// called with the same kind and useAffine. A solver may return several models, as the seven-point
// method can, or none; the caller scores each.
void solveSample(VerifyModel kind, bool useAffine, const std::vector<Correspondence>& all,
                 const std::vector<std::size_t>& sample, std::vector<GeometryModel>& models) {
  switch (kind) {
    case VerifyModel::homography:
      if (useAffine) {
        homographyFromAffine(all, sample, models);
      } else {
        homographyFromPoints(all, sample, {}, models);
      }
      return;
    case VerifyModel::fundamental:
      if (useAffine) {
        fundamentalFromAffine(all, sample, models);
      } else {
        fundamentalSevenPoint(all, sample, models);
      }
      return;
    case VerifyModel::affine:
      if (useAffine) {
        affineFromCorrespondence(all[sample[0]], models);
      } else {
        affineFromPoints(all, sample, {}, models);
      }
      return;
  }
}

// Fits one model to more than a minimal sample. Fundamental matrices switch to the eight-point
// method here, since the seven-point one takes exactly seven points. When no model comes back, the
// caller's model stays untouched.
bool refit(VerifyModel kind, const std::vector<Correspondence>& all, const std::vector<std::size_t>& chosen,
           const std::vector<double>& weights, GeometryModel& model) {
  std::vector<GeometryModel> models;
  switch (kind) {
    case VerifyModel::homography:
      homographyFromPoints(all, chosen, weights, models);
      break;
    case VerifyModel::fundamental:
      fundamentalEightPoint(all, chosen, weights, models);
      break;
    case VerifyModel::affine:
      affineFromPoints(all, chosen, weights, models);
      break;
  }
  if (models.empty()) return false;
  model = models[0];
  return true;
}

bool better(const ConsensusScore& a, const ConsensusScore& b) { return a.score > b.score; }

// Keeps at most most of the chosen correspondences, evenly spread over their order.
void thin(std::vector<std::size_t>& chosen, std::vector<double>& weights, std::size_t most) {
  if (chosen.size() <= most) return;
  const std::size_t count = chosen.size();
  // Copying in place is sound because count exceeds most, so from is at least k and no entry is
  // read after being overwritten. With 300 entries and a limit of 128, k = 0, 1, 2, 3 take entries
  // 0, 2, 4, 7 and the last k, 127, takes 297.
  for (std::size_t k = 0; k < most; ++k) {
    const std::size_t from = k * count / most;
    chosen[k] = chosen[from];
    weights[k] = weights[from];
  }
  chosen.resize(most);
  weights.resize(most);
}

// Iterated weighted least squares from candidate while the score improves, each fit on at
// most mostPoints of the graduated inliers.
void polish(VerifyModel kind, const std::vector<Correspondence>& all, double threshold, int rounds,
            std::size_t mostPoints, Candidate& candidate) {
  std::vector<std::size_t> chosen;
  std::vector<double> weights;
  for (int round = 0; round < rounds; ++round) {
    // Inliers and weights are derived afresh from the current model each round, so an improved
    // model can gain matches that the previous one left out.
    refitWeights(kind, candidate.model, all, threshold, chosen, weights);
    thin(chosen, weights, mostPoints);
    GeometryModel model;
    if (!refit(kind, all, chosen, weights, model)) return;
    // The fit may use a thinned subset, but the score covers all correspondences; otherwise it
    // could not be compared with the candidate's score.
    const ConsensusScore score = scoreModel(kind, model, all, threshold);
    if (!better(score, candidate.score)) return;
    // Must be computed before candidate.score is overwritten. A rise from 500 to 500.04 is below
    // the 0.05 limit, so that refit is still kept but is the last one.
    const bool settled = score.score - candidate.score.score <= settled_gain * candidate.score.score;
    candidate.model = model;
    candidate.score = score;
    if (settled) return;
  }
}

// Samples needed to draw one all-inlier sample with the given confidence.
double samplesNeeded(std::size_t inliers, std::size_t count, std::size_t sampleSize, double confidence) {
  const double share = static_cast<double>(inliers) / static_cast<double>(count);
  const double allInliers = std::pow(share, static_cast<double>(sampleSize));
  // A share of 1 would put log1p(-1), minus infinity, in the divisor and give 0 samples; one
  // sample is the sensible minimum.
  if (allInliers >= 1) return 1;
  // Without inliers no number of samples suffices. The caller takes the minimum with its current
  // bound, so infinity changes nothing there.
  if (allInliers <= 0) return INFINITY;
  // With 500 inliers of 1000, samples of 7 and confidence 0.999, a sample is all inliers with
  // probability 0.0078, which gives 881 samples. log1p keeps precision when that probability is
  // tiny and 1 minus it would round to 1.
  return std::ceil(std::log(1 - confidence) / std::log1p(-allInliers));
}

}  // namespace

bool verifyMatches(const std::vector<Correspondence>& correspondences, const VerifyOptions& options,
                   VerifyResult& result, std::string& message) {
  // Reset before the first check, and filled only after the last one, so a failed call never shows
  // an earlier result.
  result = VerifyResult();
  if (!checkVerifyOptions(options, message)) return false;
  const VerifyModel kind = options.model;
  const std::size_t count = correspondences.size();
  const std::size_t fewest = minVerifyMatches(kind);
  if (count < fewest) {
    message = "too few matches to verify: " + std::to_string(count) + " (a " + verifyModelName(kind) +
              " needs at least " + std::to_string(fewest) + ")";
    return false;
  }
  double extent = 0;
  for (const Correspondence& c : correspondences) {
    const double values[] = {c.x1, c.y1, c.x2, c.y2, c.a11, c.a12, c.a21, c.a22, c.order};
    for (double value : values) {
      // A NaN in order would also break the strict ordering that the sort below relies on. The
      // affine fields are checked even for matches that have no map.
      if (!std::isfinite(value)) {
        message = "a match has a non-finite position, affine map or order";
        return false;
      }
    }
    extent = std::fmax(extent, std::fmax(std::fmax(std::fabs(c.x1), std::fabs(c.y1)),
                                         std::fmax(std::fabs(c.x2), std::fabs(c.y2))));
  }
  // Scales the closeness limit with the coordinates: an extent of 4000 gives 0.004. The floor of 1
  // keeps the limit positive when all coordinates are zero.
  const double separation = separation_share * std::fmax(extent, 1.0);
  std::size_t withAffine = 0;
  for (const Correspondence& c : correspondences) withAffine += c.hasAffine ? 1 : 0;
  // Falls back to point samples when too few matches carry a map to fill even one sample, for
  // example a single one for a homography, which needs two.
  const bool useAffine = options.useAffine && withAffine >= sampleSizeOf(kind, true);
  const std::size_t sampleSize = sampleSizeOf(kind, useAffine);

  // Ranks: best distance ratio first, ties in input order.
  std::vector<std::size_t> ranked(count);
  std::iota(ranked.begin(), ranked.end(), 0);
  std::stable_sort(ranked.begin(), ranked.end(), [&](std::size_t a, std::size_t b) {
    return correspondences[a].order < correspondences[b].order;
  });
  ProsacSampler sampler(count, sampleSize, static_cast<double>(options.maxIterations), options.seed);
  const int threads = resolveThreads(options.threads);

  Candidate best;
  bool anyModel = false;
  std::size_t drawn = 0;
  // This bound only ever shrinks, since each new best model lowers it through std::min.
  double needed = options.maxIterations;
  std::size_t batchSize = 1;
  std::vector<std::vector<std::size_t>> samples;
  std::vector<Candidate> candidates;
  while (static_cast<double>(drawn) < needed && drawn < static_cast<std::size_t>(options.maxIterations)) {
    // The last batch is cut to respect maxIterations. With a limit of 200 the batches 1 to 64 draw
    // 127 samples, another 64 make 191, and the final batch has 9.
    const std::size_t batch = std::min(batchSize, static_cast<std::size_t>(options.maxIterations) - drawn);
    batchSize = std::min(2 * batchSize, max_batch);
    samples.assign(batch, {});
    for (std::vector<std::size_t>& sample : samples) {
      // The sampler carries state from draw to draw, so all draws happen here on the calling
      // thread, in order. It works on ranks, which the next line turns into correspondence
      // indices.
      sampler.next(sample);
      for (std::size_t& index : sample) index = ranked[index];
    }
    candidates.assign(batch, Candidate());
    // Each task writes only its own slot of candidates and otherwise reads shared data that does
    // not change during the batch, so no locking is needed.
    runParallelTasks(threads, batch, [&](std::size_t b) {
      const std::vector<std::size_t>& sample = samples[b];
      // Leaves the slot invalid. The sample still counts as drawn, which guarantees progress
      // towards the limit on degenerate input.
      if (degenerateSample(kind, useAffine, correspondences, sample, separation)) return;
      std::vector<GeometryModel> models;
      solveSample(kind, useAffine, correspondences, sample, models);
      Candidate& candidate = candidates[b];
      for (const GeometryModel& model : models) {
        if (kind == VerifyModel::homography && implausibleHomography(model, correspondences, sample)) continue;
        const ConsensusScore score = scoreModel(kind, model, correspondences, options.threshold);
        if (!candidate.valid || better(score, candidate.score)) {
          candidate.valid = true;
          candidate.model = model;
          candidate.score = score;
        }
      }
    });
    // Taken in sample order, exactly as one thread drawing one sample at a time would.
    for (Candidate& candidate : candidates) {
      // A better model earlier in this batch may have lowered the bound. The remaining candidates
      // are then dropped uncounted, although they were already solved.
      if (static_cast<double>(drawn) >= needed) break;
      ++drawn;
      if (!candidate.valid) continue;
      anyModel = true;
      // Ties keep the earlier sample's model, which makes the choice depend on sample order alone.
      if (best.valid && !better(candidate.score, best.score)) continue;
      // Only a candidate that already beats the best is worth refitting. The polished score
      // becomes the mark that later, unpolished candidates have to beat.
      polish(kind, correspondences, options.threshold, local_optimisation_rounds, local_optimisation_points,
             candidate);
      best = candidate;
      needed = std::min(needed, samplesNeeded(best.score.inliers, count, sampleSize, options.confidence));
    }
  }
  if (!anyModel) {
    message = "degenerate matches: none of " + std::to_string(drawn) + " samples gave a " + verifyModelName(kind) +
              " (coincident or collinear points)";
    return false;
  }
  if (kind == VerifyModel::homography) {
    // The transfer distances themselves, weighted by the current model's graduated
    // inliers; each refit is kept while the score rises.
    std::vector<std::size_t> chosen;
    std::vector<double> weights;
    for (int round = 0; round < final_refinement_rounds; ++round) {
      refitWeights(kind, best.model, correspondences, options.threshold, chosen, weights);
      GeometryModel refined = best.model;
      // Works on a copy, so a refinement or normalisation that fails leaves the best model as it
      // was.
      if (!refineHomography(correspondences, chosen, weights, refined) || !normaliseModel(kind, refined)) break;
      const ConsensusScore score = scoreModel(kind, refined, correspondences, options.threshold);
      if (!better(score, best.score)) break;
      const bool settled = score.score - best.score.score <= settled_gain * best.score.score;
      best.model = refined;
      best.score = score;
      if (settled) break;
    }
  } else {
    // SIZE_MAX switches the thinning off: the last fit uses every graduated inlier, as it runs
    // once rather than for each new best.
    polish(kind, correspondences, options.threshold, final_refinement_rounds, SIZE_MAX, best);
  }
  // Even a model fitted exactly to its own sample can lack support, notably with affine samples,
  // which are smaller than this minimum.
  if (best.score.inliers < fewest) {
    message = std::string("no ") + verifyModelName(kind) + " found: the best has " +
              std::to_string(best.score.inliers) + " inliers of " + std::to_string(count) + " matches (at least " +
              std::to_string(fewest) + " needed)";
    return false;
  }
  result.model = best.model;
  // Collected anew because refinement may have changed the model since sampling. The indices refer
  // to the input order, not to the ranks.
  result.inliers = modelInliers(kind, best.model, correspondences, options.threshold);
  result.score = best.score.score;
  result.samples = drawn;
  result.usedAffine = useAffine;
  return true;
}

}  // namespace regdesc
