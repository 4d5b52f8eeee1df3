// Every page registers the service worker that keeps the site for offline use.
if ('serviceWorker' in navigator) navigator.serviceWorker.register('sw.js');
