window.SENSE_LIVE = {"cases":[{"app":"a/b","ms":1}],"rules":[],"updated":"2026-01-01T00:00:00Z"};
