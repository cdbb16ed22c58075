/** The engine's one failure kind; `message` is Indonesian and shown to the user unchanged. */
export class ApiError extends Error {
  /** HTTP status of the answer that caused the failure, when there was one. */
  readonly status: number | undefined;

  constructor(message: string, status?: number) {
    super(message);
    this.name = 'ApiError';
    this.status = status;
  }
}
