/*
 * Takes a finished form from the window to the outbox and on to the intake. send_report seals and
 * stores the report under the state lock, then starts a thread that sweeps the outbox and tells
 * settle_status whether the report's envelope is gone. Storing comes first, so a pass that fails
 * or cannot start still leaves the report in the outbox, with the status Kept.
 */
#include "bug_report/send_report.h"

#include <filesystem>
#include <system_error>

#include "base/log.h"
#include "bug_report/courier.h"
#include "bug_report/intake_key.h"
#include "bug_report/report_archive.h"

namespace kolvo::bug_report {

ReportResult<Bytes> build_report_archive(std::span<const Attachment> attachments) {
  TarWriter tar;
  for (const Attachment& attachment : attachments) {
    if (attachment.included) KOLVO_TRY_STATUS(tar.add(attachment.name, attachment.data));
  }
  const Bytes plain = std::move(tar).finish();
  return gzip_bytes(plain);
}

BackgroundSends::BackgroundSends(ThreadStarter starter, std::vector<std::chrono::milliseconds> retries)
    : starter_(std::move(starter)), retries_(std::move(retries)) {
  if (!starter_) starter_ = [](std::function<void()> body) { return std::thread(std::move(body)); };
}

BackgroundSends::~BackgroundSends() { stop(); }

bool BackgroundSends::start(ReportOutbox outbox, std::string entry, EntrySettled settled) {
  std::lock_guard<std::mutex> hold(lock_);
  // Joins the threads of finished passes so that they do not pile up. The flag is the last thing a
  // pass sets, so the join hardly waits.
  std::erase_if(passes_, [](Pass& pass) {
    if (!pass.done->load()) return false;
    pass.thread.join();
    return true;
  });
  auto done = std::make_shared<std::atomic<bool>>(false);
  try {
    // The thread gets its own copies and shared pointers and uses no member of BackgroundSends.
    std::thread thread = starter_([outbox = std::move(outbox), entry = std::move(entry),
                                   settled = std::move(settled), done, stopping = stopping_, retries = retries_] {
      log::set_thread_name("bug-report-send");
      const auto asked = [&] { return stopping->asked(); };
      const auto left = [&] {
        std::error_code error;
        // An envelope that is gone counts as sent. If the file system cannot tell, the report
        // counts as not sent.
        return !std::filesystem::exists(envelope_path(outbox.outbox_folder, entry), error) && !error;
      };
      sweep_outbox(outbox, asked);
      // An empty entry asks for a single sweep, with nobody to tell.
      if (!entry.empty()) {
        bool sent = left();
        // The first result is reported either way; the retries below report only success, as Kept
        // already stands.
        if (settled) settled(sent);
        for (const std::chrono::milliseconds wait : retries) {
          if (sent) break;
          {
            std::unique_lock<std::mutex> hold(stopping->lock);
            // Returns true as soon as stopping is set, which ends the retries without waiting out
            // the delay. Two retry waits mean at most three sweeps.
            if (stopping->wake.wait_for(hold, wait, [&] { return stopping->stopping; })) break;
          }
          sweep_outbox(outbox, asked);
          sent = left();
          if (sent && settled) settled(true);
        }
      }
      done->store(true);
    });
    passes_.push_back(Pass{std::move(thread), std::move(done)});
  } catch (const std::system_error& error) {
    log::warn(kCourierLog, std::string("cannot start sending bug reports: ") + error.what());
    return false;
  }
  return true;
}

void BackgroundSends::stop() {
  {
    std::lock_guard<std::mutex> hold(stopping_->lock);
    // Set under the lock the retry wait uses; otherwise a thread that had just tested the flag
    // could miss the wake-up and sleep its full delay.
    stopping_->stopping = true;
  }
  stopping_->wake.notify_all();
  // Held while joining, so a settled callback must not call start or stop: it would wait for a
  // lock whose holder waits for it.
  std::lock_guard<std::mutex> hold(lock_);
  for (Pass& pass : passes_) {
    if (pass.thread.joinable()) pass.thread.join();
  }
  passes_.clear();
}

namespace {

// Steps 4 to 9: the failure, if any, becomes the window's status.
ReportVoid seal_and_store(const ReportOutbox& outbox, GatheredReport& gathered, const ReportForm& form) {
  // Must come before the archive is built, so that report.json goes in with the form as it is now.
  KOLVO_TRY_STATUS(write_report_json(gathered, form));
  KOLVO_TRY(PublicKey key, decode_intake_key(outbox.intake_key_text));
  Bytes container;
  {
    KOLVO_TRY(Bytes archive, build_report_archive(gathered.attachments));
    KOLVO_TRY(container, seal_report(key, archive));
  }
  if (container.size() > kSealedSizeLimit) {
    return report_failure(ReportError::too_large(container.size(), kSealedSizeLimit));
  }
  return store_outbox_entry(outbox.outbox_folder, gathered.id_text(), gathered.app, gathered.version, container);
}

}  // namespace

namespace {

// The outcome of the report's pass, as its window's status: only a report
// still on its way changes.
EntrySettled settle_status(std::weak_ptr<ReportController> weak) {
  // The weak pointer lets a window close during a pass; the result is then dropped.
  return [weak = std::move(weak)](bool sent) {
    const std::shared_ptr<ReportController> controller = weak.lock();
    if (!controller) return;
    {
      std::lock_guard<std::mutex> hold(controller->state_lock());
      ReportState& state = controller->state();
      if (state.status != ReportStatus::Sending && state.status != ReportStatus::Kept) return;
      const ReportStatus now = sent ? ReportStatus::Sent : ReportStatus::Kept;
      // A repeated outcome does not notify again, while Kept can still become Sent after a later
      // sweep.
      if (state.status == now) return;
      state.status = now;
    }
    controller->notify_changed();
  };
}

}  // namespace

void send_report(ReportController& controller, BackgroundSends& sends) {
  bool stored = false;
  std::string entry;
  {
    std::lock_guard<std::mutex> hold(controller.state_lock());
    ReportState& state = controller.state();
    // Any status but Editing yields a text, so a second send while the first is under way ends
    // here.
    if (status_text(state)) return;
    const ReportForm form = state.form;
    if (!state.gathered) return;
    if (ReportVoid kept = seal_and_store(controller.outbox(), *state.gathered, form); kept) {
      // Must be set before the pass starts, because settle_status ignores a report that is neither
      // Sending nor Kept.
      state.status = ReportStatus::Sending;
      entry = state.gathered->id_text();
      stored = true;
    } else {
      state.status = ReportStatus::Failed;
      state.failure = "The report could not be kept: " + kept.error().message();
    }
  }
  controller.notify_changed();
  if (stored && !sends.start(controller.outbox(), std::move(entry), settle_status(controller.self()))) {
    // No pass: the report waits for the courier.
    settle_status(controller.self())(false);
  }
}

}  // namespace kolvo::bug_report
